#pragma once
// What every dialog and page of the program offers: re-applying its texts after the user switched
// the language (QEvent::LanguageChange).

class IBaseWidget
{
public:
    virtual ~IBaseWidget() = default;
    // Sets every text of the object's form again, in the current language.
    virtual void retranslateUi() = 0;
};
