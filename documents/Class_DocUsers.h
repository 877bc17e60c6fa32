#pragma once

#include "core/TBaseClasse.h"

#include <QByteArray>
#include <QString>

class TDatabase;

// Documents numbered below this are the program's own (other modules find
// them by number); the school's documents are drawn from the counter.
constexpr int kFirstSchoolDocUserId = 1000;

// One rich-text document of DOCUMENT_USER. The text is not held by the item:
// it is read and written on demand.
class TDocUser : public TBaseObject
{
public:
    QString Libelle;
    int TypeDoc = 0;      // category 0..12
    bool EnTete = false;  // printed on the school's letterhead
    bool Adresse = false; // with the address of the pupil or the responsible
    bool Virement = false; // with the bank transfer form
    int TypeEnvoi = 0;    // 0 letter, 1 e-mail
    bool Systeme = false; // a reserved document, from its number when loaded

    // The stored RTF (empty for none). RTF is a byte format: the column keeps
    // one character per byte, so any RTF goes back and forth unchanged.
    QByteArray GetContent() const;
    // Writes the RTF into the document's row, which must already exist (save
    // the item first); raises EDistributor otherwise.
    void SaveContent(const QByteArray &rtf);

private:
    friend class TDocUsers;
    TDatabase *m_db = nullptr;
};

// The user documents, by label. Created on the main database unless given
// another (the upgrade's).
class TDocUsers : public TDistributor
{
public:
    explicit TDocUsers(TDatabase *db = nullptr);

    TDocUser *GetItem(int index) const { return static_cast<TDocUser *>(Items[index]); }
    // Null when there is none.
    TDocUser *FindById(int id) const;
    TDocUser *Add(TDocUser *item);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};
