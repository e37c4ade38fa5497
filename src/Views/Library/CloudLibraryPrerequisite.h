#pragma once

#include "Navigation/LibraryRoute.h"

#include <QWidget>

#include <functional>

namespace zoduze {

// What a library route that only a cloud account fills shows without one: why it is empty, and the sign-in
// when the application has a cloud configuration. It keeps no state; the library rebuilds it as it changes.
class CloudLibraryPrerequisite final : public QWidget {
    Q_OBJECT
public:
    CloudLibraryPrerequisite(const LibraryRoute& route, bool isCloudConfigured,
                             std::function<void()> onRequestCloudAccount, QWidget* parent = nullptr);
};

}  // namespace zoduze
