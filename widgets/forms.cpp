/*
 * Fills a form from the component stream registered under its class name. LoadFromResource finds
 * and parses the stream; ReadStream then sets the form's own properties, builds a component for
 * each child, connects it to the bound field of the same name and takes ownership. Bindings are
 * looked up during this pass, so a derived form must make them before it loads. A name, class or
 * value that does not fit raises EReadError, and what was set before that point is not rolled
 * back.
 */
#include "widgets/forms.h"

#include <utility>

#include "base/errors/errors.h"
#include "base/rtl/component_stream.h"
#include "base/rtl/resources.h"
#include "imaging/formats/image_list_data.h"
#include "imaging/image_list.h"
#include "widgets/timer.h"

namespace widgets {
namespace {

using base::EReadError;
using base::TStreamComponent;
using base::TStreamProperty;
using base::TStreamValue;
using base::TValueKind;

[[noreturn]] void BadValue(const std::string& owner, const TStreamProperty& p) {
  throw EReadError("Invalid value for property " + owner + "." + p.Name);
}

// The range is tested before the narrowing cast, so 2147483648 is refused instead of being turned
// into some other int.
int IntegerOf(const std::string& owner, const TStreamProperty& p) {
  if (p.Value.Kind != TValueKind::Integer || p.Value.Integer < INT32_MIN ||
      p.Value.Integer > INT32_MAX)
    BadValue(owner, p);
  return static_cast<int>(p.Value.Integer);
}

bool BooleanOf(const std::string& owner, const TStreamProperty& p) {
  if (p.Value.Kind != TValueKind::Boolean) BadValue(owner, p);
  return p.Value.Boolean;
}

// Maps an identifier to its enumerator by a linear search of the table, with an exact,
// case-sensitive match. A String value with the right text is still refused, because the kind must
// be Ident.
template <class E, std::size_t N>
E IdentOf(const std::string& owner, const TStreamProperty& p,
          const std::pair<const char*, E> (&names)[N]) {
  if (p.Value.Kind == TValueKind::Ident)
    for (const auto& [name, value] : names)
      if (p.Value.Text == name) return value;
  // Reached for a wrong kind and for an unlisted name alike. BadValue does not return, which is
  // why no value is returned after it.
  BadValue(owner, p);
}

[[noreturn]] void UnknownProperty(const std::string& owner, const std::string& name) {
  throw EReadError("Error reading " + owner + "." + name + ": Unknown property: \"" + name + "\"");
}

// Sets one property by comparing its name with those known here. The tables list the accepted
// spellings, so a new enumerator cannot be read from a stream until its table has it too.
void SetFormProperty(TForm& form, const TStreamProperty& p) {
  static constexpr std::pair<const char*, TCursor> cursors[] = {{"crDefault", crDefault},
                                                                {"crHourGlass", crHourGlass}};
  static constexpr std::pair<const char*, TFormBorderStyle> borders[] = {
      {"bsNone", bsNone},     {"bsSingle", bsSingle},         {"bsSizeable", bsSizeable},
      {"bsDialog", bsDialog}, {"bsToolWindow", bsToolWindow}, {"bsSizeToolWin", bsSizeToolWin}};
  static constexpr std::pair<const char*, TBorderIcon> icons[] = {{"biSystemMenu", biSystemMenu},
                                                                  {"biMinimize", biMinimize},
                                                                  {"biMaximize", biMaximize},
                                                                  {"biHelp", biHelp}};
  static constexpr std::pair<const char*, TPosition> positions[] = {
      {"poDesigned", poDesigned},
      {"poDefault", poDefault},
      {"poScreenCenter", poScreenCenter},
      {"poMainFormCenter", poMainFormCenter}};
  static constexpr std::pair<const char*, TWindowState> states[] = {
      {"wsNormal", wsNormal}, {"wsMinimized", wsMinimized}, {"wsMaximized", wsMaximized}};
  static constexpr std::pair<const char*, TShowInTaskbar> taskbar[] = {
      {"stDefault", stDefault}, {"stAlways", stAlways}, {"stNever", stNever}};

  const std::string& owner = form.Name;
  const std::string& n = p.Name;
  if (n == "Caption") {
    if (p.Value.Kind != TValueKind::String) BadValue(owner, p);
    form.Caption = p.Value.Text;
  } else if (n == "Cursor") {
    form.Cursor = IdentOf(owner, p, cursors);
  } else if (n == "BorderStyle") {
    form.BorderStyle = IdentOf(owner, p, borders);
  } else if (n == "BorderIcons") {
    if (p.Value.Kind != TValueKind::Set) BadValue(owner, p);
    // Built up from zero and assigned at the end, so the stream's set replaces the form's default
    // icons instead of adding to them, and an empty set clears them all. An unknown item throws
    // before BorderIcons is touched.
    TBorderIcons set = 0;
    for (const std::string& item : p.Value.SetItems) {
      // IdentOf takes a whole property, so the item is wrapped as an identifier under the set's
      // own name; an error then names BorderIcons.
      TStreamProperty one{n, TStreamValue{TValueKind::Ident, 0, false, item, {}, {}}};
      // The enumerator is a bit position: biSystemMenu (0) and biMaximize (2) give 1 | 4 = 5. A
      // repeated item changes nothing.
      set |= 1u << IdentOf(owner, one, icons);
    }
    form.BorderIcons = set;
  } else if (n == "Position") {
    form.Position = IdentOf(owner, p, positions);
  } else if (n == "WindowState") {
    form.WindowState = IdentOf(owner, p, states);
  } else if (n == "ShowInTaskBar") {
    form.ShowInTaskBar = IdentOf(owner, p, taskbar);
  } else if (n == "AutoSize") {
    form.AutoSize = BooleanOf(owner, p);
  } else if (n == "Left") {
    form.Left = IntegerOf(owner, p);
  } else if (n == "Top") {
    form.Top = IntegerOf(owner, p);
  } else if (n == "Width") {
    form.Width = IntegerOf(owner, p);
  } else if (n == "Height") {
    form.Height = IntegerOf(owner, p);
  } else {
    UnknownProperty(owner, n);
  }
}

// Errors are reported under the list's own name, so the caller must set Name before it passes any
// property.
void SetImageListProperty(imaging::TImageList& list, const TStreamProperty& p) {
  if (p.Name == "Width") {
    list.Width = IntegerOf(list.Name, p);
  } else if (p.Name == "Height") {
    list.Height = IntegerOf(list.Name, p);
  } else if (p.Name == "Masked") {
    list.Masked = BooleanOf(list.Name, p);
  } else if (p.Name == "Bitmap") {
    if (p.Value.Kind != TValueKind::Binary) BadValue(list.Name, p);
    // The stream is registered constant data, which lives as long as the
    // program: each image is read when a run first draws it.
    imaging::ReadImageListData(p.Value.Binary, list, imaging::TImageReading::OnFirstUse);
  } else {
    UnknownProperty(list.Name, p.Name);
  }
}

}  // namespace

TForm::TForm(std::string className) : FClassName(std::move(className)) {}
TForm::~TForm() = default;

void TForm::LoadFromResource() {
  auto stream = base::FindResource(FClassName, "FORMDATA");
  if (!stream) throw EReadError("Resource " + FClassName + " not found");
  // The parsed tree is a temporary that ends with this statement. Whatever a component keeps for
  // later must therefore be a copy or point into the registered stream, not into the tree.
  ReadStream(base::ReadComponentStream(*stream));
}

void TForm::ReadStream(const TStreamComponent& root) {
  // Checked before anything is set, so a stream for another class leaves the form unchanged.
  if (root.ClassName != FClassName)
    throw EReadError("Form stream of class " + root.ClassName + " given to a " + FClassName);
  // Set ahead of the properties because SetFormProperty uses it as the owner in its error
  // messages.
  Name = root.Name;
  // Properties are applied in stream order, so one that occurs twice keeps its last value, and one
  // that is absent keeps the default from the class.
  for (const TStreamProperty& p : root.Properties) SetFormProperty(*this, p);

  for (const TStreamComponent& child : root.Children) {
    std::unique_ptr<base::TComponent> component;
    if (child.ClassName == "TImageList") {
      auto list = std::make_unique<imaging::TImageList>();
      list->Name = child.Name;
      for (const TStreamProperty& p : child.Properties) SetImageListProperty(*list, p);
      component = std::move(list);
    } else if (child.ClassName == "TTimer") {
      // The constructor puts the timer on the application's list at once. If a check below throws,
      // the unique_ptr destroys it and the destructor takes it off again, so no dangling pointer
      // stays behind.
      auto timer = std::make_unique<TTimer>();
      timer->Name = child.Name;
      for (const TStreamProperty& p : child.Properties) {
        if (p.Name == "Interval") {
          timer->Interval = IntegerOf(child.Name, p);
        } else if (p.Name == "Enabled") {
          timer->Enabled = BooleanOf(child.Name, p);
        } else if (p.Name == "OnTimer") {
          if (p.Value.Kind != TValueKind::Ident) BadValue(child.Name, p);
          // Handlers are found by the name given to BindMethod; one bound after loading would come
          // too late and end in this error.
          auto method = FMethods.find(p.Value.Text);
          if (method == FMethods.end()) throw EReadError("Method " + p.Value.Text + " not found");
          // The timer gets its own copy of the function, so binding the name again later does not
          // affect it.
          timer->OnTimer = method->second;
        } else {
          UnknownProperty(child.Name, p.Name);
        }
      }
      component = std::move(timer);
    } else {
      throw EReadError("Class " + child.ClassName + " not found");
    }
    // The tree is read one level deep: neither an image list nor a timer may have children, and
    // nested ones are refused instead of being dropped silently.
    if (!child.Children.empty())
      throw EReadError("Component " + child.Name + " cannot own components");
    // A child without a bound field is no error; it is still owned and can be reached through
    // Components. A bound field without a child is left as it was.
    auto field = FFields.find(child.Name);
    // The call stores the pointer in the derived form's field, or null and a false result if the
    // class does not match. With two children of one name, the field ends up at the later one.
    if (field != FFields.end() && !field->second(component.get()))
      throw EReadError("Component " + child.Name + " is not of the declared class");
    // Moving the unique_ptr leaves the component where it is, so the raw pointer just stored in
    // the field stays valid for as long as the form owns the component.
    FComponents.push_back(std::move(component));
  }
}

}  // namespace widgets
