#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/rtl/component.h"

namespace base {
struct TStreamComponent;
}

namespace widgets {

enum TCursor { crDefault, crHourGlass };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = unsigned;  // bit set of TBorderIcon
enum TPosition { poDesigned, poDefault, poScreenCenter, poMainFormCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TShowInTaskbar { stDefault, stAlways, stNever };

// A form: its stored settings (nothing is drawn on this platform) and the
// components it owns. A derived form declares its component fields and
// handlers with BindComponent and BindMethod, then calls LoadFromResource,
// which reads the form stream registered under the class name.
class TForm : public base::TComponent {
 public:
  explicit TForm(std::string className);
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  const std::string& ClassName() const { return FClassName; }

  std::string Caption;
  TCursor Cursor = crDefault;
  TFormBorderStyle BorderStyle = bsSizeable;
  TBorderIcons BorderIcons = (1u << biSystemMenu) | (1u << biMinimize) | (1u << biMaximize);
  TPosition Position = poDesigned;
  TWindowState WindowState = wsNormal;
  TShowInTaskbar ShowInTaskBar = stDefault;
  bool AutoSize = false;
  int Left = 0, Top = 0, Width = 320, Height = 240;

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  base::TComponent& Components(int i) const { return *FComponents[static_cast<std::size_t>(i)]; }

 protected:
  template <class T>
  void BindComponent(const std::string& name, T*& field) {
    FFields[name] = [&field](base::TComponent* c) {
      field = dynamic_cast<T*>(c);
      return field != nullptr;
    };
  }
  void BindMethod(const std::string& name, std::function<void(base::TComponent&)> method) {
    FMethods[name] = std::move(method);
  }
  // Raises base::EReadError when there is no stream for the class or the
  // stream does not fit the form.
  void LoadFromResource();

 private:
  void ReadStream(const base::TStreamComponent& root);

  std::string FClassName;
  std::vector<std::unique_ptr<base::TComponent>> FComponents;
  std::map<std::string, std::function<bool(base::TComponent*)>> FFields;
  std::map<std::string, std::function<void(base::TComponent&)>> FMethods;
};

}  // namespace widgets
