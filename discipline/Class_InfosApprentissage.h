#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

// The learning-support record of a pupil (INFO_APPRENTISSAGE): the flags,
// dates and document ids as fields, every text column (memos, reading tests,
// partners) by its column name.
class TInfoApprentissage : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    int FLG_CEB = 0;
    TDateTime DATE_CEB;
    int FLG_INTEGRATION = 0;
    TDateTime DATE_INTEGRATION;
    int TYPE_INTEGRATION = 0;
    int DOC_ETOILE_ID = 0;
    TDateTime DATE_DOC_ETOILE;
    int DOC_TESTAUDIOVIS_ID = 0;
    TDateTime DATE_DOC_TESTAUDIOVIS;
    int DOC_PLAN_ACTION_ID = 0;
    TDateTime DATE_DOC_PLAN_ACTION;
    int DOC_EVAL_PLAN_ACT_ID = 0;
    TDateTime DATE_DOC_EVAL_PLAN_ACT;
    QHash<QString, QString> Textes;

    QString Texte(const QString &colonne) const { return Textes.value(colonne); }
    void SetTexte(const QString &colonne, const QString &valeur) { Textes.insert(colonne, valeur); }
    // The PDF of kind 1 to 4: its PIA_ID (0 none) and its last change.
    int DocumentId(int kind) const;
    TDateTime DateDocument(int kind) const;
    void SetDocument(int kind, int piaId, TDateTime date);
    // Special needs or an arrangement written, blanks not counted.
    bool HasBesoinsSpecifiques() const;
};

// Every text column of the record, memos, tests and partners.
const QStringList &ColonnesTexteApprentissage();
// The partners' column prefixes, in the order of their panels.
const QStringList &PartenairesApprentissage();

// A pupil's learning-support records, the first one being his record.
class TInfosApprentissage : public TDistributor
{
public:
    explicit TInfosApprentissage(int eleveId);
    TInfoApprentissage *GetItem(int index) const { return static_cast<TInfoApprentissage *>(Items[index]); }
    TInfoApprentissage *Premier() const { return Count() > 0 ? GetItem(0) : nullptr; }

protected:
    void WriteItem(int index) override;
    void LoadItems() override;
    void SetSQL() override;
    std::optional<TDroitEcriture> DroitEcriture() const override { return TDroitEcriture{}; }

private:
    int m_eleveId;
};

// The integration types by TYPE_INTEGRATION, index 0 empty.
const QStringList &TypesIntegration();
// The disorders offered by the choice dialog, in its order.
const QStringList &ListeTroubles();
// The special-needs memo with each chosen disorder it does not hold yet
// appended on a line of its own.
QString AjouteTroubles(const QString &memo, const QStringList &troubles);

// An answer Oui / Non / none and its date as the record keeps them: 1 with
// the date, 2 or 0 with no date.
struct TReponseApprentissage
{
    int Flag = 0;
    TDateTime Date;
};
TReponseApprentissage ReponseApprentissage(bool oui, bool non, TDateTime date);

// The reading tests, each with its range and its verdicts.
enum class TTestLecture {
    Fluidite,
    SensGlobal,
    Explicite,
    Implicite,
    QuestionFermee,
    QuestionBreve,
    QuestionDeveloppee
};
struct TResultatTest
{
    bool Valide = false; // false: the edit is emptied
    QString Texte;
    QColor Couleur;
};
TResultatTest ResultatTest(TTestLecture test, const QString &valeur);
QString PlageTest(TTestLecture test); // "(0-40)", "(0-4)" or "(0-3)"

// The state picture of the pupil's node after a save: 8 integrated, 2
// special needs, 5 free date, -1 none.
int ImageEtatApprentissage(const TInfoApprentissage &info, bool dateLibre);

// The question before a PDF of that kind is deleted.
QString QuestionSuppressionPia(int kind);
