/*
 * Turns what the definition dialog holds into a stored evaluation, and undoes the work in memory
 * when the database refuses. The input is checked first and a refusal ends there; accepted input
 * is written onto the evaluation and its competence links, then the evaluation joins its list and
 * the whole list is saved. Because objects change before the save, the fields and the links are
 * captured beforehand and put back if anything throws. Deletion follows the same pattern with the
 * evaluation's position and state. The capture must come before the first change, or the rollback
 * would restore altered values.
 */
#include "gradeentry/AjoutEvaluation.h"

#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/Class_EvaluationsMatiere.h"

#include <QSet>

#include <utility>

namespace {

// A list's items and pending deletions with their identifiers and states,
// to be put back when a save fails: the save gives back identifiers and
// states, not the items the caller added or removed before it.
struct TEtatListeAjoutEval
{
    TDistributor *Liste = nullptr;
    QList<TBaseObject *> Items;
    QList<TBaseObject *> Deleted;
    QList<std::pair<int, TObjectState>> Etats; // Items, then Deleted
};

TEtatListeAjoutEval CaptureListeAjoutEval(TDistributor *liste)
{
    TEtatListeAjoutEval etat;
    if (!liste)
        return etat;
    // With a null list the capture stays empty, so links found in a list created later all count
    // as new when it is restored.
    etat.Liste = liste;
    etat.Items = liste->Items;
    etat.Deleted = liste->Deleted;
    for (const QList<TBaseObject *> *l : {&etat.Items, &etat.Deleted})
        for (const TBaseObject *o : *l)
            etat.Etats.append({o->Id, o->State});
    return etat;
}

// Items made since the capture are freed: they exist only in memory.
void RestaureListeAjoutEval(const TEtatListeAjoutEval &etat, TDistributor *liste)
{
    if (!liste)
        return;
    // Whatever the capture did not hold is new. The set also keeps an object found in both Items
    // and Deleted from being freed twice.
    QSet<TBaseObject *> connus(etat.Items.cbegin(), etat.Items.cend());
    for (TBaseObject *o : etat.Deleted)
        connus.insert(o);
    QSet<TBaseObject *> nouveaux;
    for (const QList<TBaseObject *> *l : {&liste->Items, &liste->Deleted})
        for (TBaseObject *o : *l)
            if (!connus.contains(o))
                nouveaux.insert(o);
    liste->Items = etat.Items;
    liste->Deleted = etat.Deleted;
    // One index runs through both lists, in the order in which the capture filled Etats. With 3
    // items and 1 deletion, entries 0 to 2 go to Items and entry 3 to Deleted.
    qsizetype i = 0;
    for (QList<TBaseObject *> *l : {&liste->Items, &liste->Deleted})
        for (TBaseObject *o : *l) {
            o->Id = etat.Etats.at(i).first;
            o->State = etat.Etats.at(i).second;
            ++i;
        }
    // Freed last, once neither list refers to these objects any more.
    qDeleteAll(nouveaux);
}

// The evaluation's own fields before a save; its links are captured apart. Number, modification
// date, Id and State are here besides the typed fields because adding to the list and saving can
// change them too.
struct TEtatEvaluationAjoutEval
{
    QString Libelle;
    TDateTime DateEvaluation;
    std::uint8_t TypeEvaluation = 0;
    int PointMax = 0;
    int EvaluationNum = 0;
    TDateTime DateModif;
    int Id = -1;
    TObjectState State = osNoChange;
};

// The dialog gives bare ids while the link methods take a competence, so this one carries the id
// and leaves its other fields at their defaults.
TCompetenceMatiere CompetenceAjoutEval(int id)
{
    TCompetenceMatiere c;
    c.Id = id;
    return c;
}

// Keeps the first link to the competence, should an older write have left
// more than one.
void GardeUnLienAjoutEval(TEvaluationMatiere &evaluation, int competenceId)
{
    TEvaluationMatiereCompetences *liens = evaluation.GetCompetences();
    bool vu = false;
    // The index moves on only past a link that stays, since a deletion brings the next link to the
    // same place. For competence 5 and links to 5, 7, 5, the first two are passed over and the
    // third is deleted, which ends the loop.
    for (int i = 0; liens && i < liens->Count();) {
        TEvaluationMatiereCompetence *lien = liens->GetItem(i);
        if (lien->CompetenceMatiereId != competenceId) {
            ++i;
            continue;
        }
        if (!vu) {
            vu = true;
            ++i;
            continue;
        }
        liens->Delete(lien);
        if (lien->Id == -1)
            delete lien;
    }
}

} // namespace

// Only plain digits pass, so "+5" and "12,5" are refused although toInt would take the first.
// "0750" gives 750, and "1001" gets past the length test but not the range test.
std::optional<int> LitCoteMaximale(const QString &texte)
{
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    // Leading zeros aside, more than four digits is above the limit (and
    // would overflow an int).
    qsizetype debut = 0;
    // Stops before the last character so that "000" still leaves one digit to read; it gives 0,
    // which the range test refuses.
    while (debut < t.size() - 1 && t.at(debut) == QLatin1Char('0'))
        ++debut;
    if (t.size() - debut > 4)
        return std::nullopt;
    const int valeur = t.mid(debut).toInt();
    if (valeur < 1 || valeur > kCoteMaximaleLimite)
        return std::nullopt;
    return valeur;
}

// The order of the tests decides which message appears when several fields are wrong. The maximum
// is not read for an evaluation by competences alone, so text left in that field does not block
// it.
TRefusEvaluation VerifieSaisieEvaluation(const TSaisieEvaluation &saisie)
{
    if (saisie.Libelle.trimmed().isEmpty())
        return {TChampEvaluation::Titre, kTitreEvaluationManquant};
    if (saisie.TypeEvaluation < kEvaluationCompetences || saisie.TypeEvaluation > kEvaluationMixte)
        return {TChampEvaluation::Type, kTypeEvaluationManquant};
    if (saisie.TypeEvaluation != kEvaluationCompetences && !LitCoteMaximale(saisie.CoteMaximale))
        return {TChampEvaluation::CoteMaximale, kCoteMaximaleIncorrecte};
    return {};
}

// Expects input that VerifieSaisieEvaluation accepted. The title is stored as typed, outer spaces
// included, since trimming serves the check only.
void AppliqueSaisieEvaluation(TEvaluationMatiere &evaluation, const TSaisieEvaluation &saisie)
{
    evaluation.Libelle = saisie.Libelle;
    evaluation.DateEvaluation = saisie.DateEvaluation;
    evaluation.TypeEvaluation = static_cast<std::uint8_t>(saisie.TypeEvaluation);
    // The type is written before this line, so HasPointsPart answers for the new type and not the
    // previous one.
    evaluation.PointMax = evaluation.HasPointsPart() ? LitCoteMaximale(saisie.CoteMaximale).value_or(0) : 0;
    for (int id : saisie.Concernees) {
        const TCompetenceMatiere c = CompetenceAjoutEval(id);
        if (evaluation.HasCompetence(&c))
            GardeUnLienAjoutEval(evaluation, id);
        else
            evaluation.AddCompetence(&c);
    }
    // Runs after the additions, so a competence present in both lists ends with its removal.
    for (int id : saisie.Disponibles) {
        const TCompetenceMatiere c = CompetenceAjoutEval(id);
        evaluation.RemoveCompetence(&c);
    }
}

TEvaluationMatiere *NouvelleEvaluation(int periodeNum, int matiereId, const QString &classeCode,
                                       const QString &sousClasse, int professeurId)
{
    auto *e = new TEvaluationMatiere;
    e->PeriodeNum = periodeNum;
    e->MatiereId = matiereId;
    e->ClasseCode = classeCode;
    e->SousClasse = sousClasse;
    e->ProfesseurId = professeurId;
    // The time of day is dropped, leaving the date alone.
    e->DateEvaluation = DateOnly(Clock::Today());
    e->TypeEvaluation = 0;
    e->PointMax = 0;
    return e;
}

TRefusEvaluation EnregistreSaisieEvaluation(TEvaluationsMatiere &liste, TEvaluationMatiere *evaluation,
                                            const TSaisieEvaluation &saisie)
{
    // Checked before anything is touched, so a refusal needs no rollback. A null evaluation also
    // stops here, and good input then returns as accepted with nothing saved.
    const TRefusEvaluation refus = VerifieSaisieEvaluation(saisie);
    if (!refus.Accepte() || !evaluation)
        return refus;
    WithDistributorErrors([&] {
        // Taken before Add: -1 marks an evaluation that was not in the list yet, and the rollback
        // relies on it.
        const qsizetype position = liste.Items.indexOf(evaluation);
        const TEtatEvaluationAjoutEval avant{
            evaluation->Libelle,  evaluation->DateEvaluation, evaluation->TypeEvaluation,
            evaluation->PointMax, evaluation->EvaluationNum,  evaluation->DateModif,
            evaluation->Id,       evaluation->State};
        // A stored evaluation reads its links here, before anything changes.
        evaluation->GetCompetences();
        // The links must already be loaded here. Had they been read after the capture, the
        // rollback would take them for new ones and free them.
        const TEtatListeAjoutEval liens = CaptureListeAjoutEval(evaluation->GetCompetences());
        try {
            AppliqueSaisieEvaluation(*evaluation, saisie);
            liste.Add(evaluation);
            liste.Save();
        } catch (...) {
            // The rollback runs inside the error wrapper, so the caller sees the error only once
            // memory is back as it was.
            RestaureListeAjoutEval(liens, evaluation->GetCompetences());
            evaluation->Libelle = avant.Libelle;
            evaluation->DateEvaluation = avant.DateEvaluation;
            evaluation->TypeEvaluation = avant.TypeEvaluation;
            evaluation->PointMax = avant.PointMax;
            evaluation->EvaluationNum = avant.EvaluationNum;
            evaluation->DateModif = avant.DateModif;
            evaluation->Id = avant.Id;
            evaluation->State = avant.State;
            // A new evaluation leaves the list but is not freed, so the dialog can try again with
            // the same object. One that was already listed keeps its place.
            if (position < 0)
                liste.Items.removeOne(evaluation);
            throw;
        }
    });
    return refus;
}

void SupprimeEvaluation(TEvaluationsMatiere &liste, TEvaluationMatiere *evaluation)
{
    // An evaluation that is not in this list is ignored. The position is noted now because Delete
    // takes it out of Items.
    const qsizetype position = liste.Items.indexOf(evaluation);
    if (position < 0)
        return;
    const TObjectState etat = evaluation->State;
    liste.Delete(evaluation);
    // Never written: it leaves the list without anything to delete.
    if (!liste.Deleted.contains(evaluation)) {
        // The caller's pointer is no longer valid after this.
        delete evaluation;
        return;
    }
    try {
        liste.Save();
    } catch (...) {
        // Undoes the move by hand: out of Deleted, back at its old index, with its former state.
        // In A, B, C, D, a failed deletion of C puts it back between B and D.
        liste.Deleted.removeOne(evaluation);
        liste.Items.insert(position, evaluation);
        evaluation->State = etat;
        throw;
    }
}
