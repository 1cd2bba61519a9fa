/*
 * Holds a name and clears its texture pointer on release or destruction.
 */
#include "graphics/TextureStandIn.h"

TextureItem::TextureItem(const char* itemName) : name(itemName) {}

TextureItem::~TextureItem() { ReleaseTexture(); }

void TextureItem::ReleaseTexture() { texture = nullptr; }
