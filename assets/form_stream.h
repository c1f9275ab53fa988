#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The form stream of the program's one form, embedded at build time from
// assets/<program>.form (see assets/CMakeLists.txt). Each program links one
// <program>_form_data library, which defines these symbols.
extern "C" const unsigned char umain_form_stream[];
extern "C" const unsigned char umain_form_stream_end[];
// The index of the stream's image-list blocks (see image_list_data.h).
extern "C" const unsigned char umain_form_index[];
extern "C" const unsigned char umain_form_index_end[];
// The stream's images as the reader decodes them (see decoded_images.h).
extern "C" const unsigned char umain_form_decoded[];
extern "C" const unsigned char umain_form_decoded_end[];

// The embedded stream's bytes.
inline std::span<const std::uint8_t> EmbeddedFormStream() {
  return {umain_form_stream, static_cast<std::size_t>(umain_form_stream_end - umain_form_stream)};
}

inline std::span<const std::uint8_t> EmbeddedFormIndex() {
  return {umain_form_index, static_cast<std::size_t>(umain_form_index_end - umain_form_index)};
}

inline std::span<const std::uint8_t> EmbeddedDecodedImages() {
  return {umain_form_decoded,
          static_cast<std::size_t>(umain_form_decoded_end - umain_form_decoded)};
}
