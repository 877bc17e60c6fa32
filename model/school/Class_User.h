#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// A user of the program, to show a name from a stored user code.
class TQuioUser : public TBaseObject
{
public:
    QString USER_CODE;
    QString NOM;
    QString PRENOM;

    QString GetFullName() const { return NOM + QLatin1Char(' ') + PRENOM; }
};

// The program's users. Never saved.
class TAllUsers : public TDistributor
{
public:
    TAllUsers();

    TQuioUser *GetItem(int index) const { return static_cast<TQuioUser *>(Items[index]); }
    TQuioUser *FindByCode(const QString &code) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int) override {}
};
