// The thirteen character entities of the markup. Before parsing they are
// encoded as two bytes, a mark and the entity's code, so that they never
// look like tag brackets and never split a word.
#ifndef QX_UI_MARKUP_ENTITIES_H_
#define QX_UI_MARKUP_ENTITIES_H_

#include <cstddef>
#include <string>
#include <string_view>

// The first byte of an encoded entity; the second is its code.
constexpr char kEntityMark = '\x01';

struct MarkupEntity {
  const char* name;  // "&amp;" ...
  char character;    // Windows-1252
};

// The entities in table order; the entity at index i has the code i + 2.
const MarkupEntity* MarkupEntities(size_t* count);

// Every entity name (letter case as written) replaced by the mark and its
// code, one table row after the other, so that "&amp;lt;" stays the four
// characters "&lt;".
std::string EncodeEntities(std::string_view text);

// The character an entity code stands for; a space for an unknown code.
char EntityCharacter(unsigned char code);

// An encoded text with each entity back as its character (a link's target
// keeps "&amp;" as the "&" its author meant).
std::string DecodeEntities(std::string_view encoded);

#endif  // QX_UI_MARKUP_ENTITIES_H_
