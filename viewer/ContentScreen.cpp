#include "ContentScreen.h"

TContentForm* ContentForm = nullptr;

TContentForm::TContentForm() {
    SetCaption("ContentForm");
}
