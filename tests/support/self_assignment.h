// Test support: a value assigned to itself, as the tests of a class's copy
// assignment do on purpose. The assignment goes through a reference, so that
// no compiler takes it for a slip (clang's -Wself-assign-overloaded).
#pragma once

template <class T> void assign_to_itself(T& value) {
    const T& same = value;
    value = same;
}
