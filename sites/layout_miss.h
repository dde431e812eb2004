#pragma once

#include "parsing/layout_misses.h"
#include "sites/page_layout.h"

#include <string>
#include <string_view>

namespace Sites {

// What a layout is called in a message: "内置" for a built-in, otherwise its file's name.
std::u16string LayoutSource(const PageLayout& layout);

// A page the layout claimed and read nothing from, with the markers of the layout that the page lacks.
Module1::LayoutMiss IndexMiss(std::u16string_view page, const PageLayout& layout);
Module1::LayoutMiss ChapterMiss(std::u16string_view page, const PageLayout& layout);

} // namespace Sites
