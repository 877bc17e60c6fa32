#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// One merge-field code of CODE_DOCUMENTS: its number names the value, its
// NOM_CODE the field that receives it.
class TCodeDocument : public TBaseObject
{
public:
    QString NomCode;
    QString LibelleChamps;
    int ParentId = 0;       // 0 for a top group
    bool Statique = false;  // a group heading (FLG_STATIC)
};

// The merge-field codes of one use: 1 letters, 2 list reports, 3 labels,
// any other all of them. Read only: the codes are installed with the
// database.
class TCodesDocuments : public TDistributor
{
public:
    explicit TCodesDocuments(int usage);

    TCodeDocument *GetItem(int index) const { return static_cast<TCodeDocument *>(Items[index]); }
    // Null when there is none.
    TCodeDocument *FindById(int id) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    int m_usage;
};
