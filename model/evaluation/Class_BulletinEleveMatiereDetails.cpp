/*
 * Holds what hangs on one subject line of a report card (chosen comments, competence evaluations
 * and module results) and derives grades and totals from it. Each of the three lists is created
 * when the line is first asked for it, and finds its rows by the card's identifier and the
 * subject, the first two also by period. That identifier can change between load and save, when a
 * new card is stored, so each list remembers the one it read under and reopens its query if it
 * differs. Final competence results look across the lines of the same subject in all the card's
 * periods, while a period's grade comes from the modules dated within it.
 */
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"

#include "core/SqlValues.h"
#include "core/TBaseClasse.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_Commentaires.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/evaluation/VerrouPeriodes.h"
#include "model/school/Class_MatieresModules.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QSet>

#include <memory>

namespace {
// Null as soon as the line, its card, the pupil or the school is missing. The lists then load
// without their catalogue: items keep their identifiers but point to no definition.
TEcole *EcoleDeLigne(const TBulletinEleveMatiere *ligne)
{
    const TBulletinEleve *b = ligne ? ligne->GetBulletin() : nullptr;
    return b && b->Eleve ? b->Eleve->Ecole : nullptr;
}

// A line without a card gives -1, and the lists then query with that value. Unlike EcoleDeLigne,
// this needs a line.
int BulletinDeLigne(const TBulletinEleveMatiere *ligne)
{
    const TBulletinEleve *b = ligne->GetBulletin();
    return b ? b->Id : -1;
}

// 0 when the line belongs to no period.
int PeriodeDeLigne(const TBulletinEleveMatiere *ligne)
{
    return ligne->Periode ? ligne->Periode->PERIODE_NUM : 0;
}

// Both ends count, and a result without a date belongs to no period. For a period ending on 20
// December, a result of that day at 15:00 is in and one of 21 December is out.
bool ModuleDansPeriode(TDateTime date, TDateTime debut, TDateTime fin)
{
    if (date.IsZero())
        return false;
    // Whole days: a result of the last day counts whatever its hour.
    const QDate jour = date.ToDate();
    return jour >= debut.ToDate() && jour <= fin.ToDate();
}
} // namespace

// ---------------------------------------------------------------- comments

TBulletinEleveMatiereCommentaires::TBulletinEleveMatiereCommentaires(TBulletinEleveMatiere *ligne)
    : Ligne(ligne)
{
    // Ligne is set before the load because SetSQL and LoadItems go through it. The identifier
    // noted afterwards is what Save compares with. The list keeps a plain pointer to its line,
    // which must outlive it.
    Load();
    m_lectureBulletin = BulletinDeLigne(Ligne);
}

void TBulletinEleveMatiereCommentaires::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM BULLETIN_ELEVE_MATIERE_COMMENT WHERE BULLETINID = :iBulletin AND "
                       "PERIODE_NUM = :iPeriode AND MATIEREID = :iMatiere");
    // The key is the identifier of the chosen comment, which Ajoute copies from the catalogue; no
    // counter is named because no new number is needed.
    KeyField = QStringLiteral("COMMENTAIREID");
    CounterName.clear();
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iBulletin")).SetAsInteger(BulletinDeLigne(Ligne));
    Query->ParamByName(QStringLiteral("iPeriode")).SetAsInteger(PeriodeDeLigne(Ligne));
    Query->ParamByName(QStringLiteral("iMatiere")).SetAsInteger(Ligne->Id);
}

void TBulletinEleveMatiereCommentaires::LoadItems()
{
    TEcole *ecole = EcoleDeLigne(Ligne);
    TCommentaires *commentaires = ecole ? ecole->GetCommentaires() : nullptr;
    while (!Query->Eof()) {
        auto *c = new TBulletinEleveMatiereCommentaire;
        Items.append(c);
        c->Id = Query->FieldByName(KeyField).AsInteger();
        // A comment the school's catalogue does not know stays listed with its Id and a null
        // Commentaire. WriteItem uses the Id alone, so such an item can still be written.
        c->Commentaire = commentaires ? commentaires->FindById(c->Id) : nullptr;
        Query->Next();
    }
}

// The card and period are asked from the line at each write, not remembered from the load, so rows
// go under the identifier the card has now.
void TBulletinEleveMatiereCommentaires::WriteItem(int index)
{
    const TBulletinEleveMatiereCommentaire *c = GetItem(index);
    Query->FieldByName(QStringLiteral("BULLETINID")).SetAsInteger(BulletinDeLigne(Ligne));
    Query->FieldByName(QStringLiteral("PERIODE_NUM")).SetAsInteger(PeriodeDeLigne(Ligne));
    Query->FieldByName(QStringLiteral("MATIEREID")).SetAsInteger(Ligne->Id);
    Query->FieldByName(QStringLiteral("COMMENTAIREID")).SetAsInteger(c->Id);
}

bool TBulletinEleveMatiereCommentaires::Save()
{
    // An unchanged list succeeds at once, without asking whether the period is open, so saving a
    // whole card does not fail on the untouched comments of a closed period.
    if (!IsModified())
        return true;
    // The comments chosen for a period are its remarks: a teacher chooses
    // none in a period closed for teachers, as stored now.
    WithDistributorErrors([this] {
        const TBulletinEleve *b = Ligne->GetBulletin();
        const TModeleBulletin *modele = b ? b->GetModeleBulletin() : nullptr;
        // Three conditions together refuse the save: the lock applies, the card has a template,
        // and that template's period is closed. The exception leaves before any row is written.
        if (VerrouPeriodesApplique() && modele &&
            !EstPeriodeOuverte(modele->Id, PeriodeDeLigne(Ligne), Query->Database()))
            throw EPeriodeVerrouillee(kMessagePeriodeFermee);
    });
    // A new card has no rows yet: the list reads them now, under the
    // identifier the card then has.
    if (m_lectureBulletin != BulletinDeLigne(Ligne) || !Query->Active()) {
        // If the rows were read before the card had identifier 57, the query is still bound to the
        // old value; SetSQL binds 57 and OpenQuery runs the statement again.
        m_lectureBulletin = BulletinDeLigne(Ligne);
        SetSQL();
        OpenQuery();
    }
    return TMasterDetail::Save();
}

TBulletinEleveMatiereCommentaire *
TBulletinEleveMatiereCommentaires::Ajoute(TBulletinEleveMatiereCommentaire *item)
{
    // An item without a catalogue comment has no identifier to be stored under, so it is refused:
    // null comes back and the caller still has the item.
    if (!item || !item->Commentaire)
        return nullptr;
    item->Id = item->Commentaire->Id;
    return static_cast<TBulletinEleveMatiereCommentaire *>(TMasterDetail::Add(item));
}

void TBulletinEleveMatiereCommentaires::Supprime(TBulletinEleveMatiereCommentaire *item)
{
    TMasterDetail::Delete(item);
}

// Compares identifiers, not pointers, so it also finds items whose comment was not in the
// catalogue at load.
TBulletinEleveMatiereCommentaire *
TBulletinEleveMatiereCommentaires::FindByCommentaire(const TCommentaire *commentaire) const
{
    if (!commentaire)
        return nullptr;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Id == commentaire->Id)
            return GetItem(i);
    return nullptr;
}

// ---------------------------------------------------------------- competences

TBulletinEleveMatiereCompetences::TBulletinEleveMatiereCompetences(TBulletinEleveMatiere *ligne)
    : Ligne(ligne)
{
    Load();
    m_lectureBulletin = BulletinDeLigne(Ligne);
}

void TBulletinEleveMatiereCompetences::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM BULLETIN_ELEVE_MATIERE_COMPET WHERE BULLETIN_ID = :iBulletin AND "
                       "PERIODE_NUM = :iPeriode AND MATIERE_ID = :iMatiere");
    // As for comments, rows are keyed by the catalogue's identifier and need no counter.
    KeyField = QStringLiteral("COMPETENCE_ID");
    CounterName.clear();
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iBulletin")).SetAsInteger(BulletinDeLigne(Ligne));
    Query->ParamByName(QStringLiteral("iPeriode")).SetAsInteger(PeriodeDeLigne(Ligne));
    Query->ParamByName(QStringLiteral("iMatiere")).SetAsInteger(Ligne->Id);
}

// The evaluation is kept exactly as read, with no trimming or change of case; the final results
// compare it with codes such as "A" letter for letter.
void TBulletinEleveMatiereCompetences::LoadItems()
{
    TEcole *ecole = EcoleDeLigne(Ligne);
    TCompetences *competences = ecole ? ecole->GetCompetences() : nullptr;
    while (!Query->Eof()) {
        auto *c = new TBulletinEleveMatiereCompetence;
        Items.append(c);
        c->Id = Query->FieldByName(KeyField).AsInteger();
        c->Competence = competences ? competences->FindById(c->Id) : nullptr;
        c->EVALUATION = Query->FieldByName(QStringLiteral("EVALUATION")).AsString();
        Query->Next();
    }
}

void TBulletinEleveMatiereCompetences::WriteItem(int index)
{
    const TBulletinEleveMatiereCompetence *c = GetItem(index);
    Query->FieldByName(QStringLiteral("BULLETIN_ID")).SetAsInteger(BulletinDeLigne(Ligne));
    Query->FieldByName(QStringLiteral("PERIODE_NUM")).SetAsInteger(PeriodeDeLigne(Ligne));
    Query->FieldByName(QStringLiteral("MATIERE_ID")).SetAsInteger(Ligne->Id);
    Query->FieldByName(QStringLiteral("COMPETENCE_ID")).SetAsInteger(c->Id);
    SetFieldText(Query->FieldByName(QStringLiteral("EVALUATION")), c->EVALUATION);
}

bool TBulletinEleveMatiereCompetences::Save()
{
    // Past this test, the inherited save is reached only with the query open and bound to the
    // card's present identifier.
    if (!IsModified())
        return true;
    // A new card has no rows yet: the list reads them now, under the
    // identifier the card then has.
    if (m_lectureBulletin != BulletinDeLigne(Ligne) || !Query->Active()) {
        m_lectureBulletin = BulletinDeLigne(Ligne);
        SetSQL();
        OpenQuery();
    }
    return TMasterDetail::Save();
}

TBulletinEleveMatiereCompetence *
TBulletinEleveMatiereCompetences::Ajoute(TBulletinEleveMatiereCompetence *item)
{
    // Same refusal as for comments: without a competence there is no identifier, and the item
    // stays with the caller.
    if (!item || !item->Competence)
        return nullptr;
    item->Id = item->Competence->Id;
    return static_cast<TBulletinEleveMatiereCompetence *>(TMasterDetail::Add(item));
}

TBulletinEleveMatiereCompetence *
TBulletinEleveMatiereCompetences::FindByCompetence(const TCompetence *competence) const
{
    return competence ? FindByCompetenceId(competence->Id) : nullptr;
}

// Works from the identifier alone, so a competence absent from the school's catalogue can still be
// found and counted.
TBulletinEleveMatiereCompetence *TBulletinEleveMatiereCompetences::FindByCompetenceId(int competenceId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Id == competenceId)
            return GetItem(i);
    return nullptr;
}

void TBulletinEleveMatiereCompetences::SetEvaluation(TCompetence *competence, const QString &evaluation)
{
    if (!competence)
        return;
    TBulletinEleveMatiereCompetence *item = FindByCompetence(competence);
    // Owns a newly made item until Ajoute has returned, so an exception on the way does not leak
    // it; for an item already listed it stays empty and the release does nothing.
    std::unique_ptr<TBulletinEleveMatiereCompetence> nouveau;
    if (!item) {
        nouveau = std::make_unique<TBulletinEleveMatiereCompetence>();
        item = nouveau.get();
    }
    // Set before Ajoute, which refuses an item without a competence. An empty evaluation does not
    // remove the item: it stays listed with an empty text.
    item->Competence = competence;
    item->EVALUATION = evaluation;
    Ajoute(item);
    nouveau.release();
}

// An unlisted competence and one with an empty evaluation give the same empty text.
void TBulletinEleveMatiereCompetences::GetEvaluation(const TCompetence *competence, QString &texte) const
{
    const TBulletinEleveMatiereCompetence *item = FindByCompetence(competence);
    texte = item ? item->EVALUATION : QString();
}

void TBulletinEleveMatiereCompetences::GetEvaluationFinale(const TCompetence *competence,
                                                           QString &texte) const
{
    texte.clear();
    if (competence)
        GetEvaluationFinale(competence->Id, texte);
}

// An "A" in any period settles the result, even if a later period is lower; otherwise the latest
// period with an evaluation decides. From the first period to the last, "A", "CA", "NA" gives "A";
// "NA", "CA" and an empty one gives "CA". The outcome depends on the card, the subject and the
// competence, not on which period's list is asked.
void TBulletinEleveMatiereCompetences::GetEvaluationFinale(int competenceId, QString &texte) const
{
    texte.clear();
    TBulletinEleve *b = Ligne->GetBulletin();
    if (!b)
        return;
    // The evaluations of the card's periods, the last period first.
    QStringList evaluations;
    TBulletinElevePeriodes *periodes = b->GetPeriodes();
    for (int i = periodes->Count() - 1; i >= 0; --i) {
        TBulletinElevePeriode *p = periodes->GetItem(i);
        // Each period has its own line for the subject, and asking for its competences may read
        // them now. A period without the line or the competence adds an empty text, which the
        // search below passes over.
        TBulletinEleveMatiere *l = p->GetMatieres()->GetByMatiereClasseId(Ligne->Id);
        const TBulletinEleveMatiereCompetence *c =
            l ? l->GetCompetences()->FindByCompetenceId(competenceId) : nullptr;
        evaluations << (c ? c->EVALUATION : QString());
    }
    if (evaluations.contains(QStringLiteral("A"))) {
        texte = QStringLiteral("A");
        return;
    }
    // The list starts with the last period, so the first text found is the most recent.
    for (const QString &e : std::as_const(evaluations))
        if (!e.isEmpty()) {
            texte = e;
            return;
        }
}

// ---------------------------------------------------------------- modules

bool TBulletinEleveMatiereModule::IsEchec() const
{
    // A number fails below 50, and 50 itself passes. Only a text that is not a number is compared
    // with the codes, after trimming and in capitals, so " nv " fails too. An empty result is no
    // failure.
    double v = 0;
    if (EvalNumbers::ReadNumber(POURCENTAGE, &v))
        return v < 50;
    const QString code = POURCENTAGE.trimmed().toUpper();
    return code == QLatin1String("D") || code == QLatin1String("E") || code == QLatin1String("NV");
}

bool TBulletinEleveMatiereModule::IsEchecTJ() const
{
    // Numbers only: a letter code in the daily work never counts as a failure here.
    double v = 0;
    return EvalNumbers::ReadNumber(TRAVAIL_JOURNALIER, &v) && v < 50;
}

void TBulletinEleveMatiereModule::GetEvaluationsTexte(QString &texte) const
{
    // 3 done out of 5 gives "3 / 5"; without a positive total there is nothing to compare with and
    // the text is empty.
    texte = EVALUATION_TOTALE > 0 ? QString::number(EVALUATION_EFFECTUEE) + QStringLiteral(" / ") +
                                        QString::number(EVALUATION_TOTALE)
                                  : QString();
}

TBulletinEleveMatiereModules::TBulletinEleveMatiereModules(TBulletinEleveMatiere *ligne) : Ligne(ligne)
{
    Load();
    m_lectureBulletin = BulletinDeLigne(Ligne);
}

// No period in the condition: the modules belong to the card and the subject, so the lines of that
// subject in every period read the same rows. ReporteModules tells them apart by date.
void TBulletinEleveMatiereModules::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM BULLETIN_ELEVE_MATIERE_MODUL WHERE BULLETIN_ID = :iBulletin AND "
                       "MATIERE_ID = :iMatiere");
    // Unlike comments and competences, a module row has a key of its own, with a counter named for
    // it.
    KeyField = QStringLiteral("BULLETIN_ELEV_MAT_MODUL_ID");
    CounterName = QStringLiteral("BULLETIN_ELEVE_MATIERE_MODUL");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iBulletin")).SetAsInteger(BulletinDeLigne(Ligne));
    Query->ParamByName(QStringLiteral("iMatiere")).SetAsInteger(Ligne->Id);
}

void TBulletinEleveMatiereModules::LoadItems()
{
    while (!Query->Eof()) {
        auto *m = new TBulletinEleveMatiereModule;
        Items.append(m);
        m->Id = Query->FieldByName(KeyField).AsInteger();
        m->MODULE_NUM = Query->FieldByName(QStringLiteral("MODULE_NUM")).AsInteger();
        m->DATE_OBT = Query->FieldByName(QStringLiteral("DATE_OBT")).AsDateTime();
        m->POURCENTAGE = Query->FieldByName(QStringLiteral("POURCENTAGE")).AsString();
        m->TRAVAIL_JOURNALIER = Query->FieldByName(QStringLiteral("TRAVAIL_JOURNALIER")).AsString().trimmed();
        const TField &encodage = Query->FieldByName(QStringLiteral("DATE_ENCODAGE"));
        // A stored NULL is "none", never "set it at the next save".
        m->DATE_ENCODAGE = encodage.IsNull() ? TDateTime(-1) : encodage.AsDateTime();
        m->REMARQUES = Query->FieldByName(QStringLiteral("REMARQUES")).AsString();
        m->EVALUATION_EFFECTUEE = Query->FieldByName(QStringLiteral("EVALUATION_EFFECTUEE")).AsInteger();
        m->EVALUATION_TOTALE = Query->FieldByName(QStringLiteral("EVALUATION_TOTALE")).AsInteger();
        m->COTE_CHIFFRE = Query->FieldByName(QStringLiteral("COTE_CHIFFRE")).AsString();
        Query->Next();
    }
}

void TBulletinEleveMatiereModules::WriteItem(int index)
{
    const TBulletinEleveMatiereModule *m = GetItem(index);
    Query->FieldByName(QStringLiteral("BULLETIN_ID")).SetAsInteger(BulletinDeLigne(Ligne));
    Query->FieldByName(QStringLiteral("MATIERE_ID")).SetAsInteger(Ligne->Id);
    Query->FieldByName(QStringLiteral("MODULE_NUM")).SetAsInteger(m->MODULE_NUM);
    TField &obtention = Query->FieldByName(QStringLiteral("DATE_OBT"));
    // A zero date means not obtained yet and is stored as NULL rather than as a real day.
    if (m->DATE_OBT.IsZero())
        obtention.Clear();
    else
        obtention.SetAsDateTime(m->DATE_OBT);
    SetFieldText(Query->FieldByName(QStringLiteral("POURCENTAGE")), m->POURCENTAGE);
    SetFieldText(Query->FieldByName(QStringLiteral("REMARQUES")), m->REMARQUES);
    SetFieldText(Query->FieldByName(QStringLiteral("TRAVAIL_JOURNALIER")), m->TRAVAIL_JOURNALIER);
    // Three cases: -1 stores no date, zero asks for the stamp of this save, and any other value is
    // written as it is. The -1 set by LoadItems for a stored NULL therefore stays NULL through
    // later saves.
    TField &encodage = Query->FieldByName(QStringLiteral("DATE_ENCODAGE"));
    if (m->DATE_ENCODAGE.Value() == -1)
        encodage.Clear();
    else
        encodage.SetAsDateTime(m->DATE_ENCODAGE.IsZero() ? m_dateServeur : m->DATE_ENCODAGE);
    Query->FieldByName(QStringLiteral("EVALUATION_EFFECTUEE")).SetAsInteger(m->EVALUATION_EFFECTUEE);
    Query->FieldByName(QStringLiteral("EVALUATION_TOTALE")).SetAsInteger(m->EVALUATION_TOTALE);
    SetFieldText(Query->FieldByName(QStringLiteral("COTE_CHIFFRE")), m->COTE_CHIFFRE);
}

bool TBulletinEleveMatiereModules::Save()
{
    if (!IsModified())
        return true;
    // A new card has no rows yet: the list reads them now, under the
    // identifier the card then has.
    if (m_lectureBulletin != BulletinDeLigne(Ligne) || !Query->Active()) {
        m_lectureBulletin = BulletinDeLigne(Ligne);
        SetSQL();
        OpenQuery();
    }
    // Taken once before the rows are written, so all modules stamped in one save carry the same
    // moment. Without a school the local clock is used. WriteItem relies on this value having been
    // set.
    TEcole *ecole = EcoleDeLigne(Ligne);
    m_dateServeur = ecole ? ecole->GetDateServeur() : TDateTime::FromDateTime(QDateTime::currentDateTime());
    return TDistributor::Save();
}

// The first match wins; null when the card has no result for that module number.
TBulletinEleveMatiereModule *TBulletinEleveMatiereModules::GetByNum(int numero) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->MODULE_NUM == numero)
            return GetItem(i);
    return nullptr;
}

TBulletinEleveMatiereModule *TBulletinEleveMatiereModules::Add(TBulletinEleveMatiereModule *module)
{
    return static_cast<TBulletinEleveMatiereModule *>(TDistributor::Add(module));
}

// Mean of the numeric results, weighted by PONDERATION: 60 with weight 2 and 80 with weight 1 give
// 200 / 3, about 66.7. Returns -1 when there is no average, since 0 is a possible one.
double TBulletinEleveMatiereModules::GetMoyenne() const
{
    TEcole *ecole = EcoleDeLigne(Ligne);
    TMatieresModules *definitions = ecole ? ecole->GetMatieresModules() : nullptr;
    if (!definitions)
        return -1;
    double somme = 0;
    double poids = 0;
    for (int i = 0; i < Count(); ++i) {
        const TBulletinEleveMatiereModule *m = GetItem(i);
        double v = 0;
        // A code or an empty result is left out along with its weight, so it does not pull the
        // average down as a 0 would. The same goes for a module without a definition.
        if (!EvalNumbers::ReadNumber(m->POURCENTAGE, &v))
            continue;
        const TMatiereModule *d = definitions->FindByMatiereClasse(Ligne->Id, m->MODULE_NUM);
        if (!d)
            continue;
        somme += v * d->PONDERATION;
        poids += d->PONDERATION;
    }
    // Also covers the case where all weights found are 0, which would otherwise divide by zero.
    return poids > 0 ? somme / poids : -1;
}

void TBulletinEleveMatiereModules::GetMoyenneTexte(QString &texte) const
{
    const double moyenne = GetMoyenne();
    // The exact comparison holds because GetMoyenne returns -1 as a constant for "no average"; an
    // average of 0 is still shown.
    texte = moyenne == -1 ? QString() : EvalNumbers::FormatGeneral(moyenne, 3);
}

// ---------------------------------------------------------------- the line

TBulletinEleveMatiere::TBulletinEleveMatiere() = default;
TBulletinEleveMatiere::~TBulletinEleveMatiere() = default;

// Created on first demand and kept, so repeated calls give the same list with its unsaved changes.
// The list is handed this line's address, so a line must not be moved in memory once it has one.
TBulletinEleveMatiereCommentaires *TBulletinEleveMatiere::GetCommentaires()
{
    if (!m_commentaires)
        m_commentaires = std::make_unique<TBulletinEleveMatiereCommentaires>(this);
    return m_commentaires.get();
}

TBulletinEleveMatiereCompetences *TBulletinEleveMatiere::GetCompetences()
{
    if (!m_competences)
        m_competences = std::make_unique<TBulletinEleveMatiereCompetences>(this);
    return m_competences.get();
}

TBulletinEleveMatiereModules *TBulletinEleveMatiere::GetModules()
{
    if (!m_modules)
        m_modules = std::make_unique<TBulletinEleveMatiereModules>(this);
    return m_modules.get();
}

// Counts each competence of the subject once, by its final result. One marked "NA" in the first
// period and "A" in the second adds 1 to acquis and nothing to nonAcquis. A result other than the
// three codes, or none, is not counted.
void TBulletinEleveMatiere::CompteCompetences(int &acquis, int &coursAcquisition, int &nonAcquis) const
{
    acquis = coursAcquisition = nonAcquis = 0;
    TBulletinEleve *b = GetBulletin();
    if (!b)
        return;
    TBulletinElevePeriodes *periodes = b->GetPeriodes();
    QList<int> competences;
    TBulletinEleveMatiereCompetences *liste = nullptr;
    // Competences are gathered from the card's first three periods at most, while
    // GetEvaluationFinale goes through all its periods for the result.
    for (int i = 0; i < periodes->Count() && i < 3; ++i) {
        TBulletinEleveMatiere *l = periodes->GetItem(i)->GetMatieres()->GetByMatiereClasseId(Id);
        if (!l)
            continue;
        // The last list found serves below only as a way into GetEvaluationFinale; the list of any
        // other period would give the same answers.
        liste = l->GetCompetences();
        for (int j = 0; j < liste->Count(); ++j)
            if (!competences.contains(liste->GetItem(j)->Id))
                competences << liste->GetItem(j)->Id;
    }
    if (!liste)
        return;
    for (int id : std::as_const(competences)) {
        QString resultat;
        liste->GetEvaluationFinale(id, resultat);
        if (resultat == QLatin1String("A"))
            ++acquis;
        else if (resultat == QLatin1String("CA"))
            ++coursAcquisition;
        else if (resultat == QLatin1String("NA"))
            ++nonAcquis;
    }
}

bool TBulletinEleveMatiere::EstNumeroModuleValide(int numero) const
{
    // SEUIL is the highest number accepted: with 4, numbers 1 to 4 are valid. Without a class
    // subject no number is.
    return MatiereClasse && numero >= 1 && numero <= MatiereClasse->SEUIL;
}

// ---------------------------------------------------------------- the card

void TBulletinEleve::ReporteModules(const TModeleBulletinPeriode *periodeModele, bool nc)
{
    // Sets each evaluated line's grade to the mean of the module results dated within the period,
    // scaled to the period's total. Results of 60 and 80 with a total of 20 give 20 * 70 / 100 =
    // 14. Nothing happens when the card does not have the template's period.
    TBulletinElevePeriode *p =
        periodeModele ? GetPeriodes()->FindPeriode(periodeModele->PERIODENUM) : nullptr;
    if (!p)
        return;
    TModeleBulletin *modele = GetModeleBulletin();
    // A period within another's dates takes no average of its own.
    const bool incluse = modele && modele->GetPeriodes()->IsPeriodeIncluse(periodeModele);
    const TDateTime debut = p->GetDateDebut();
    const TDateTime fin = p->GetDateFin();
    TBulletinEleveMatieres *lignes = p->GetMatieres();
    for (int i = 0; i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *l = lignes->GetItem(i);
        // Lines without a class subject or not evaluated keep whatever grade they have.
        if (!l->MatiereClasse || !l->MatiereClasse->IsEvaluee())
            continue;
        // A plain mean: PONDERATION plays no part here, unlike in GetMoyenne. For a period within
        // another's dates nombre stays 0, so the line is handled as one without results.
        double somme = 0;
        int nombre = 0;
        if (!incluse) {
            TBulletinEleveMatiereModules *modules = l->GetModules();
            for (int j = 0; j < modules->Count(); ++j) {
                const TBulletinEleveMatiereModule *m = modules->GetItem(j);
                double v = 0;
                // The list holds the subject's modules for the whole card, so the date alone
                // decides which count for this period.
                if (ModuleDansPeriode(m->DATE_OBT, debut, fin) &&
                    EvalNumbers::ReadNumber(m->POURCENTAGE, &v, true)) {
                    somme += v;
                    ++nombre;
                }
            }
        }
        // Testing nombre first also avoids dividing by zero. Without results, nc chooses between
        // "NC" and an empty grade, and either one replaces a grade entered before.
        const QString cote = nombre == 0
                                 ? (nc ? QStringLiteral("NC") : QString())
                                 : EvalNumbers::FormatGeneral(p->GetCoteTotale() * (somme / nombre) / 100, 3);
        // A grade left as it was is neither written nor stamped.
        if (cote != l->COTE) {
            l->COTE = cote;
            lignes->Add(l);
        }
    }
    // One save for the whole period, after the loop has set the grades of all its lines.
    lignes->Save();
}
