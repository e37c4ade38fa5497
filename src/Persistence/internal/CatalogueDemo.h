#pragma once

#include "Persistence/internal/Catalogue.h"

#include <QUuid>

// The demonstration song that a library without songs starts with.
namespace zoduze::CatalogueDemo {

// Saves one demonstration song when the library (archived songs aside) lists no song.
void seedIfEmpty(Catalogue& catalogue, QUuid ownerID);

}  // namespace zoduze::CatalogueDemo
