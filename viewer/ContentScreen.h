#pragma once

// The text viewer window: shows a report, lets the user search, select and copy it.

#include "platform/widgets/Widgets.h"

class TContentForm : public TForm {
public:
    TContentForm();
};

extern TContentForm* ContentForm;
