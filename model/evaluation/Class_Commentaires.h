#pragma once

#include "core/TBaseClasse.h"

#include <QString>
#include <cstdint>

// A predefined comment that teachers tick for a subject line: a heading
// (type 0) or a comment of the heading before it (type 1).
class TCommentaire : public TBaseObject
{
public:
    QString Numero;
    QString Libelle;
    QString Conseil;
    std::uint8_t TypeCommentaire = 0;
    TCommentaire *Parent = nullptr; // not owned; nil when PARENT_ID names no comment of the list
    int ParentId = 0;               // PARENT_ID as read
};

// The school's predefined comments (COMMENTAIRES).
class TCommentaires : public TDistributor
{
public:
    TCommentaires();

    TCommentaire *GetItem(int index) const { return static_cast<TCommentaire *>(Items[index]); }
    TCommentaire *FindById(int id) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }
};
