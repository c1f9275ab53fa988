#pragma once

#include "imaging/image_list.h"
#include "widgets/forms.h"

// The map tests' own form: Kelvane's form stream read into a plain form that
// binds the image lists, so that the renderers draw with the program's own
// tiles and trees without the front end. form_images.cpp defines the
// accessors of map/form_images.h from it.
namespace testing_support {

class TKelvaneImages : public widgets::TForm {
 public:
  TKelvaneImages();

  imaging::TImageList* TileSets[4] = {};  // ilTiles0 ... ilTiles3
  imaging::TImageList* ilTrees = nullptr;
  imaging::TImageList* ilMiniMapTiles = nullptr;
};

// The form, created once; the accessors draw with it from then on.
TKelvaneImages& KelvaneForm();

}  // namespace testing_support
