#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class TDatabase;

// Documents numbered below this are the program's own (other modules find
// them by number); the school's documents are drawn from the counter.
constexpr int kFirstSchoolDocUserId = 1000;

// The categories (TYPE_DOC), in the order of the editor's tree.
enum TDocUserCategorie : int {
    dcInscription = 0,
    dcRepas = 1,
    dcFraisScolaire = 2,
    dcAbsences = 3,
    dcDiscipline = 4,
    dcSignaletique = 5,
    dcBulletin = 6,
    dcStage = 7,
    dcBibliotheque = 8,
    dcPersonnel = 9,
    dcGarderies = 10,
    dcLumeval = 11,
    dcActivites = 12,
};
constexpr int kDocUserCategories = 13;
// The label heading a category; empty outside 0 to 12.
QString DocUserCategoryLabel(int category);

// TYPE_ENVOI: how the document reaches the family.
constexpr int kDocUserCourrier = 0;
constexpr int kDocUserMail = 1;

// One rich-text document of DOCUMENT_USER. The text is not held by the item:
// it is read and written on demand.
class TDocUser : public TBaseObject
{
public:
    QString Libelle;
    int TypeDoc = 0;       // category 0..12
    bool EnTete = false;   // printed on the school's letterhead
    bool Adresse = false;  // with the address of the pupil or the responsible
    bool Virement = false; // with the bank transfer form
    int TypeEnvoi = 0;     // kDocUserCourrier or kDocUserMail
    bool Systeme = false;  // a reserved document, from its number when loaded

    // The stored RTF (empty for none). RTF is a byte format: the column keeps
    // one character per byte, so any RTF goes back and forth unchanged.
    QByteArray GetContent() const;
    // Writes the RTF into the document's row, which must already exist (save
    // the item first); raises EDistributor otherwise.
    void SaveContent(const QByteArray &rtf);
    // The user's edit of the text `shown`: written only while the row still
    // holds it. Another workstation's change made meanwhile raises
    // EDatabaseError of kind RowChanged naming the document, nothing written.
    // The document's row must exist, as for SaveContent; on the main database.
    void SaveEditedContent(const QByteArray &shown, const QByteArray &rtf);

private:
    friend class TDocUsers;
    TDatabase *m_db = nullptr;
};

using TDocUserLines = QList<QPair<QString, TDocUser *>>;

// The user documents in French order of their labels (accents and case
// weigh less than letters, whatever the server's collation), again after
// each save. Created on the main database unless given another (the
// upgrade's).
class TDocUsers : public TDistributor
{
public:
    explicit TDocUsers(TDatabase *db = nullptr);

    TDocUser *GetItem(int index) const { return static_cast<TDocUser *>(Items[index]); }
    // Null when there is none.
    TDocUser *FindById(int id) const;
    TDocUser *Add(TDocUser *item);
    // The document goes on Save. A reserved document is refused with
    // EDistributor: other modules print it by its number.
    void Remove(TDocUser *item);
    // Clears `list`, then the label and item of every document of that
    // category, in the collection's order.
    void ListByType(int type, TDocUserLines &list) const;

    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The documents belong to no module: the change right alone.
    std::optional<TDroitEcriture> DroitEcriture() const override { return TDroitEcriture{}; }

private:
    void SortByLibelle();
};

// ---- The editor's field pickers and its preview's sample data.

// One entry of a category's field picker: a label beginning with dashes is
// a heading and inserts nothing (its field is empty).
struct TDocUserField
{
    QString label;
    QString field; // "[NomEleve]"
    bool IsHeading() const { return field.isEmpty(); }
};
// The picker of a category, in picker order; empty for the categories that
// have none (3, 5 to 9) and outside 0 to 12.
const QList<TDocUserField> &DocUserFieldPicker(int category);

// The structured communication of the samples.
QString DocUserSampleCommunication();

// The preview's one record: a sample value for every field of every
// picker (without brackets), then COORDONNEE ("1" when the address is
// printed). Settings give the school year (ANNEE and the next, joined by
// " - "), the direction (DIR_NOM, DIR_PRENOM, DIR_FONCT), the school's
// account (REPA_COMPT in groups of four) and locality; the fee label of the
// activity document (116) is an activity's. Dates are `today`'s.
QList<QPair<QString, QString>> DocUserPreviewFields(int documentId, bool coordonnee, TDateTime today);

// The transfer form's variables, one character a box: CB1-16 (REPA_COMPT),
// BIC1-8 (REPA_BIC), NOM1-26 (REPA_ECOLE), 1ADRESSE1-26 (REPA_ADRES),
// 2ADRESSE1-26 (REPA_CP, a blank, REPA_LOCAL), COMMUNICATION1-34 (the
// sample communication), DATE1-6 (`today` as ddmmyy); a blank past the
// text's end. The account and the BIC are taken without their blanks: a
// box holds a character, not a group's separator.
QList<QPair<QString, QString>> DocUserTransferFormVariables(TDateTime today);

// The school's variables of a letter: NomEcole, AdresseEcole (street, a
// blank, number), CPEcole, LocaliteEcole, TelephoneEcole, DateJour
// (`today`, long form).
QList<QPair<QString, QString>> DocUserSchoolVariables(TDateTime today);
