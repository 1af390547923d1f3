// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "Artwork.h"

/** The download section's pictures ("ResDownload"): its skin and the not-connected picture, the
    list buttons, the full-download button, the connect button, the item badges, the audition icon
    and its animation frames and the rhythm number's icon. Places and sizes come from
    look/DownloadLayout.h. */
namespace DownloadArt
{
Artwork::ImageSet imageSet();
} // namespace DownloadArt
