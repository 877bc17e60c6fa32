#pragma once

#include "core/TBaseClasse.h"

#include <QString>
#include <QStringList>

// One merge-field code of CODE_DOCUMENTS: its number names the value, its
// NOM_CODE the field that receives it.
class TCodeDocument : public TBaseObject
{
public:
    QString NomCode;
    QString LibelleChamps;
    int ParentId = 0;       // 0 for a top group
    bool Statique = false;  // a group heading (FLG_STATIC)
    int TypeUsage = 0;      // 1, 2 or 3 (both)
    bool Etiquette = false; // offered for labels (TYPE_ETIQUETTE)

    // Kept in memory only, for the list reports.
    int Selected = 0;       // 1 while in the selection
    int SelectionIndex = 0; // 1-based place in the selection, 0 when not selected
    QString Titre;          // a column title the user gave
};

// The merge-field codes of one use: 1 letters, 2 list reports, 3 labels,
// any other all of them, with a running selection of names (the sort order of
// a list report) whose first entry is the grouping code when there is one.
// Read only: the codes are installed with the database.
class TCodesDocuments : public TDistributor
{
public:
    explicit TCodesDocuments(int usage);

    TCodeDocument *GetItem(int index) const { return static_cast<TCodeDocument *>(Items[index]); }
    // Null when there is none.
    TCodeDocument *FindById(int id) const;
    // The first code of exactly that name; null when there is none.
    TCodeDocument *FindByNomCode(const QString &name) const;

    // Codes are found by name: two codes of the same name share one entry,
    // and the numbering goes to the first code of that name.
    void Select(TCodeDocument *code);
    void Deselect(TCodeDocument *code);
    // The grouping code goes first in the selection, replacing an earlier
    // one; the indexes are not renumbered.
    void SetGroup(TCodeDocument *code);
    void ClearGroup();
    TCodeDocument *Group() const { return m_group; }
    const QStringList &Selection() const { return m_selection; }
    // The selection's names appended to `text`, ";" before each when the
    // text is not empty.
    void GetSelectionText(QString &text) const;
    QString GetSelectionText() const;
    // The title the user gave, else the name.
    static QString GetDisplayName(const TCodeDocument *code);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    void Renumber();

    int m_usage;
    QStringList m_selection;
    TCodeDocument *m_group = nullptr;
};
