#pragma once

#include "app/umain.h"
#include "imaging/image_list.h"

// The program's own form, for the tests of the front end and of whole runs.
namespace testing_support {

// Kelvane's form, created once from the stream registered by unit umain;
// tests read its image lists.
inline umain::TfrmKelvane& KelvaneForm() {
  static umain::TfrmKelvane form;
  umain::frmKelvane = &form;
  return form;
}

}  // namespace testing_support
