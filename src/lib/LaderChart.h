// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "EditBuf.h"
#include "ModuleCatalogue.h"

#include <array>
#include <functional>

namespace K390
{

/** The five-axis chart of a patch's sound in the search section: weight tables per effect type,
    the per-type display-value tables kept in the module catalogue, and the chart values.

    Every lookup is bounds-checked: an effect type beyond a weight table, a type beyond a
    category's tables or a raw value beyond a value list reads as 0. Message thread.
*/
namespace LaderChart
{
/** Chart weights, indexed by the effect type (parameter 1) of one module. */
inline constexpr std::array<float, 16> LADERCHART_PRM1{ 0.0f,       0.0555556f, 0.0f,       0.0555556f,
                                                        0.0555556f, 0.0555556f, 0.0555556f, 0.0555556f,
                                                        0.0555556f, 0.0f,       0.0f,       0.0f,
                                                        0.0f,       0.0f,       0.0f,       0.0f };
inline constexpr std::array<float, 16> LADERCHART_PRM2{ 0.111111f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                        0.0f,      0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
inline constexpr std::array<float, 16> LADERCHART_PRM5{ 0.0277778f, 0.0277778f, 0.0277778f, 0.0277778f,
                                                        0.0277778f, 0.0277778f, 0.0277778f, 0.0277778f,
                                                        0.0277778f, 0.0f,       0.0277778f, 0.0f,
                                                        0.0625f,    0.0f,       0.0f,       0.0f };
inline constexpr std::array<float, 16> LADERCHART_PRM6{ 0.005f, 0.005f, 0.005f, 0.005f, 0.0f,   0.0f, 0.0f, 0.005f,
                                                        0.0f,   0.0f,   0.005f, 0.0f,   0.005f, 0.0f, 0.0f, 0.0f };
inline constexpr std::array<float, 13> LADERCHART_PRM7{ 0.0f, 0.0f, 0.0f,        0.0f, 0.0f,        0.0f, 0.0f,
                                                        0.0f, 0.0f, 0.00833333f, 0.0f, 0.00833333f, 0.0f };
inline constexpr std::array<float, 16> LADERCHART_PRM8{ 0.0f, 0.0f,   0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                        0.0f, 0.075f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f };
inline constexpr std::array<float, 30> LADERCHART_PRM9{ 0.0f, 0.0f, 0.35f, 0.35f, 0.0f,  0.35f, 0.7f,  0.7f,
                                                        0.7f, 0.7f, 0.35f, 0.35f, 0.35f, 0.35f, 0.7f,  0.7f,
                                                        0.7f, 0.7f, 0.7f,  0.7f,  0.0f,  0.7f,  0.35f, 0.7f,
                                                        0.7f, 0.7f, 0.35f, 0.7f,  0.7f,  0.0f };
inline constexpr std::array<float, 32> LADERCHART_PRM10{ 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f,
                                                         0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f,
                                                         0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f,
                                                         0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.03f, 0.0f,  0.0f };
inline constexpr std::array<float, 32> LADERCHART_PRM11{ 0.0f,  0.0f,  0.0f, 0.0f,  0.0f, 0.25f, 0.25f, 0.5f,
                                                         0.5f,  0.25f, 0.0f, 0.0f,  0.0f, 0.25f, 0.25f, 0.25f,
                                                         0.0f,  0.0f,  0.5f, 0.0f,  0.0f, 0.25f, 0.25f, 0.5f,
                                                         0.25f, 0.25f, 0.0f, 0.25f, 0.5f, 0.0f,  0.0f,  0.0f };
inline constexpr std::array<float, 5> LADERCHART_PRM13{ 0.00833333f, 0.00833333f, 0.00833333f, 0.00833333f,
                                                        0.00833333f };
inline constexpr std::array<float, 5> LADERCHART_PRM14{ 0.075f, 0.075f, 0.075f, 0.075f, 0.075f };
inline constexpr std::array<float, 7> LADERCHART_PRM17{ 0.252f, 0.084f, 0.168f, 0.42f, 0.336f, 0.0f, 0.0f };
inline constexpr std::array<float, 5> LADERCHART_PRM18{ 0.0155556f, 0.0155556f, 0.0155556f, 0.0155556f, 0.0155556f };
inline constexpr std::array<float, 5> LADERCHART_PRM19{ 0.00466667f, 0.00466667f, 0.00466667f, 0.00466667f,
                                                        0.00466667f };

/** Entry `index` of a weight table; 0 outside it. */
template <size_t N>
float weight (const std::array<float, N>& table, int index) noexcept
{
    return index >= 0 && (size_t) index < N ? table[(size_t) index] : 0.0f;
}

/** What the table builder reads from one module's descriptor: control `k`'s element (null when
    there is none) and the parameter texts of a control. */
struct ControlSource
{
    virtual ~ControlSource() = default;
    virtual juce::XmlElement* ReadCtrlInfo (int k) = 0;
    virtual void ReadCtrlPrmTable (juce::XmlElement* ctrl, int prm, juce::StringArray& texts) = 0;
};

/** The most values one list holds: a descriptor asking for more gets this many. */
static constexpr int maxListValues = 4096;

/** `text` as a number; 0 when it is not one (trailing characters included). */
float readNumber (const juce::String& text);

/** `text` of setting `index` with the time prefix: "0.0" before it up to setting 8, "0." up to
    setting 98 (so the first 99 settings read as fractions), unchanged from 99 on. */
juce::String withTimePrefix (const juce::String& text, int index);

/** Fills `table` with the value lists of the module `key` of `category` from its descriptor:
    list 0 (and list 1 for categories 5, 6 and 7) turn a raw parameter value into the value the
    chart uses. Categories 4 and 8 (and any other) leave it empty. */
void SetPrmTable (int category, const juce::String& key, ControlSource& source, SE_ModulePrmsTable& table);

/** Appends one table per entry to categories 1-8 of `catalogue` (replacing any there): the
    table of entry t is at index t. An entry with an empty key, or whose descriptor cannot be
    read (`describe` answers false), gets an empty table. `describe(key, fill)` is asked to call
    `fill` with the module's descriptor. */
using DescriptorReader =
    std::function<bool (const juce::String& key, const std::function<void (ControlSource&)>& fill)>;
void InitPrmTable (SE_ModuleCatalogue& catalogue, const DescriptorReader& describe);


/** Value `v` of list `k` of table `t` of category `c`; 0 outside any of them. */
float D (const SE_ModuleCatalogue& catalogue, int c, int t, int k, int v) noexcept;

/** The chart's five values, each in 0...1. */
struct Values
{
    float drive = 0.0f, scoop = 0.0f, air = 0.0f, effects = 0.0f, compression = 0.0f;
};

/** The chart values of `patch` with the tables of `catalogue`; a value outside 0...1 becomes 0. */
Values CalcRaderchart (const EditBuf& patch, const SE_ModuleCatalogue& catalogue);

} // namespace LaderChart
} // namespace K390
