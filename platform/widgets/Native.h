#pragma once

// What each toolkit side (qt/, win32/) supplies to the neutral parts of the
// widget layer besides the classes' own members. Not for the windows' code.

#include "platform/widgets/Forms.h"
#include "platform/widgets/Types.h"

#include <cstdint>
#include <string>

class TForm;

TNativeApplication* NativeStartApplication(const char* programPath);
int NativeRunApplication();
void NativeEndApplication(TNativeApplication* application);
void NativeProcessMessages();
void NativeSetScreenCursor(TCursor cursor);
TForm* NativeActiveForm();
