// Arbitrary bytes as a component stream and as stored image-list data, and
// as the form stream the program's form is created from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "app/umain.h"
#include "base/errors/errors.h"
#include "base/rtl/component_stream.h"
#include "base/rtl/resources.h"
#include "imaging/formats/image_list_data.h"
#include "imaging/image_list.h"

namespace {

// All fields are compared whatever the Kind, so a field the Kind does not use must match too.
// Binary is compared by content, and a difference in length alone makes it unequal.
bool SameValue(const base::TStreamValue& a, const base::TStreamValue& b) {
  return a.Kind == b.Kind && a.Integer == b.Integer && a.Boolean == b.Boolean && a.Text == b.Text &&
         a.SetItems == b.SetItems &&
         std::equal(a.Binary.begin(), a.Binary.end(), b.Binary.begin(), b.Binary.end());
}

// Properties and children must match in order as well as in content. The counts are compared first
// because the loops index b by a's sizes.
bool SameComponent(const base::TStreamComponent& a, const base::TStreamComponent& b) {
  if (a.ClassName != b.ClassName || a.Name != b.Name ||
      a.Properties.size() != b.Properties.size() || a.Children.size() != b.Children.size())
    return false;
  for (std::size_t i = 0; i < a.Properties.size(); ++i)
    if (a.Properties[i].Name != b.Properties[i].Name ||
        !SameValue(a.Properties[i].Value, b.Properties[i].Value))
      return false;
  for (std::size_t i = 0; i < a.Children.size(); ++i)
    if (!SameComponent(a.Children[i], b.Children[i])) return false;
  return true;
}

// Tries each binary property in the tree as image-list data, whatever its name. A read error ends
// only that value, and the walk goes on.
void ReadBinaryValues(const base::TStreamComponent& c) {
  for (const auto& p : c.Properties) {
    if (p.Value.Kind != base::TValueKind::Binary) continue;
    imaging::TImageList list;
    try {
      imaging::ReadImageListData(p.Value.Binary, list);
    } catch (const base::EReadError&) {
    }
  }
  for (const auto& child : c.Children) ReadBinaryValues(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  imaging::TImageList list;
  // A refusal here does not end the input: the same bytes are still tried as a component stream.
  try {
    imaging::ReadImageListData(bytes, list);
  } catch (const base::EReadError&) {
  }

  base::TStreamComponent root;
  try {
    root = base::ReadComponentStream(bytes);
  } catch (const base::EReadError&) {
    return 0;
  }
  // What was read is written back the same.
  const auto written = base::WriteComponentStream(root);
  // This second read stands outside any try, so written bytes that cannot be read back end the run
  // just as a difference does.
  if (!SameComponent(base::ReadComponentStream(written), root)) std::abort();
  ReadBinaryValues(root);

  // The program's form created from these bytes.
  base::RegisterResource("TfrmKelvane", "FORMDATA", bytes);
  try {
    umain::TfrmKelvane form;
  } catch (const base::Exception&) {
  }
  // The form is destroyed at the end of the try block, so the global must not keep pointing to it
  // when the next input runs.
  umain::frmKelvane = nullptr;
  return 0;
}
