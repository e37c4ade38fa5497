#pragma once

#include "Domain/Song/SongAdoption.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"

namespace zoduze::internal {

// The save a package's mark names, as the catalogue and the adoption of another copy tell saves apart.
inline SongSaveMark saveMarkOf(const ZoduzeProjectPackageMark& mark)
{
    return SongSaveMark{mark.lineage, mark.recordDigest};
}

}  // namespace zoduze::internal
