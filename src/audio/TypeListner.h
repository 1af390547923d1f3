// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "vst/YTypeIF.h"

namespace K390
{
class TypeLib;

/** Refers to one object of type T (not owned). */
template <typename T>
class Mediator
{
public:
    explicit Mediator (T* m) : mediated (m) {}
    virtual ~Mediator() = default;

    T* getMediated() const noexcept { return mediated; }

private:
    T* mediated;
};

/** The listener a module wrapper hands to its module: passes each report to the wrapper.
    Called on whatever thread the module reports from, the audio thread included. */
class TypeListner : public Y_VstListner, public Mediator<TypeLib>
{
public:
    explicit TypeListner (TypeLib* wrapper) : Mediator<TypeLib> (wrapper) {}

    void CallBack (float value) override;
};

} // namespace K390
