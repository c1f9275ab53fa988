#pragma once

// The fixture of the tests of map files that pass the existence test and
// then cannot be opened, on every system and on POSIX alone.

#include <gtest/gtest.h>

#include <string>

#include "base/errors/errors.h"
#include "map/umap.h"
#include "support/map_bytes.h"
#include "support/widgets/dialog_guards.h"
#include "widgets/dialogs.h"

class UnreadableMap : public ::testing::Test {
 protected:
  // Loads path; the I/O error's message, or "" when the load went through.
  std::string LoadError(umap::TMapData& map, const std::string& path) {
    try {
      map.LoadMap(path);
    } catch (const base::EInOutError& e) {
      return e.what();
    }
    return "";
  }

  testing_support::TScratchDir FDir;
  widgets::TRecordingDialogBackend FDialogs;
  testing_support::TDialogBackendGuard FDialogGuard{FDialogs};
};
