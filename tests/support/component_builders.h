// Building component trees in tests: a child of a given class added under a parent.
#pragma once

#include <memory>
#include <string>

#include "objects/component.h"

namespace testsupport {

// A new T added as the last child of parent, named when a name is given.
template <class T>
T* Add(TvlmComponent& parent, const std::string& name = {}) {
    auto* c = static_cast<T*>(parent.AddChild(std::make_unique<T>()));
    if (!name.empty()) c->SetName(name);
    return c;
}

}  // namespace testsupport
