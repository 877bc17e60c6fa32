/*
 * Turns absence data into printable reports and runs the three print commands: cards, sheets and
 * recap. The data arrives as trees of labelled nodes plus variable lists computed elsewhere; here
 * they are copied into TRapport2 objects built on JSON templates from the resources. Building is
 * kept apart from showing, so a report can be made without opening a window. Each print command
 * builds first, shows a message and stops if there is nothing to print, and otherwise opens the
 * preview. The cards alone go further: once the user confirms sending, they are recorded on the
 * students.
 */
#include "absences/ui/CartesAbsences.h"

#include "absences/DonneesCartesAbsences.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "documents/ui/TRapport.h"
#include "model/student/Class_CarteAbsence.h"
#include "model/student/Class_Eleve.h"

#include <QApplication>
#include <QFile>
#include <QScopeGuard>

namespace {

// Copies one node, then its children under it by recursion, so the report keeps the depth and
// order of the data. A null parent makes a top-level node.
void CartesAjouteNoeud(TRapport2 &rapport, TRapportNode *parent, const TNoeudRapportAbsences &noeud)
{
    TRapportNode *n = rapport.AddNode(parent, noeud.Libelle);
    for (const QString &ligne : noeud.Variables) {
        // The split is at the first '=', so a value may contain others: "A=b=c" sets A to "b=c".
        // Lines are expected to have one.
        const qsizetype egal = ligne.indexOf(QLatin1Char('='));
        n->SetVariable(ligne.left(egal), ligne.mid(egal + 1));
    }
    for (const TNoeudRapportAbsences &enfant : noeud.Enfants)
        CartesAjouteNoeud(rapport, n, enfant);
}

std::unique_ptr<TRapport2> CartesRapport(const QString &titre, const QString &modele, int numero,
                                         const std::vector<TNoeudRapportAbsences> &noeuds,
                                         const QStringList &variables)
{
    auto rapport = TRapport2::CreateNumbered(titre, ModeleCartesAbsences(modele), numero);
    AjouteNoeudsRapport(*rapport, noeuds);
    rapport->SetVariables(variables);
    return rapport;
}

} // namespace

// nom is the bare template name, without folder or extension. A name that matches no resource
// gives an empty array and no message.
QByteArray ModeleCartesAbsences(const QString &nom)
{
    QFile fichier(QStringLiteral(":/absences/cartes/") + nom + QStringLiteral(".json"));
    if (!fichier.open(QIODevice::ReadOnly))
        return QByteArray();
    return fichier.readAll();
}

// Adds to whatever the report already holds; nothing is cleared first.
void AjouteNoeudsRapport(TRapport2 &rapport, const std::vector<TNoeudRapportAbsences> &noeuds)
{
    for (const TNoeudRapportAbsences &noeud : noeuds)
        CartesAjouteNoeud(rapport, nullptr, noeud);
}

std::unique_ptr<TRapport2> RapportCartesAbsence(const TCartesAbsences &cartes)
{
    auto rapport = CartesRapport(QString::fromUtf8(kTitreCarteAbsence), QStringLiteral("NewCarteAbsence"), 1,
                                 cartes.Lettres, cartes.Variables);
    rapport->SetPicture(GlobalParams.Logo);
    return rapport;
}

// Builds two reports per student, detail then legend, and chains them in one composite. The
// composite is given pointers to reports owned by fiches.Rapports, so both are returned together
// and must be kept together while the composite is in use.
TFichesAbsences BuildAbsenceSheets(const TContexteImpressionAbsences &contexte, const QList<TEleve *> &eleves,
                                   TDateTime first, TDateTime last)
{
    TFichesAbsences fiches;
    fiches.Composite = std::make_unique<TCompositeReport>(QString::fromUtf8(kTitreFicheAbsence));
    TEcole &ecole = *contexte.Ecole;
    const QString titre = QString::fromUtf8(kTitreFicheAbsence);
    const QString premierCode = Variante(contexte.Grille).texteAbsent;
    const bool sansObsoletes = contexte.Grille == TGrilleAbsences::Ancienne;
    for (TEleve *eleve : eleves) {
        if (!eleve)
            continue;
        // Numbers follow the reports already stored: the first student gets 1 and 2, the second 3
        // and 4. Null entries are skipped without using a number.
        fiches.Rapports.push_back(CartesRapport(
            titre, QStringLiteral("RepDetailAbsences"), int(fiches.Rapports.size()) + 1,
            {FicheDetail(ecole, *eleve, first, last)}, VariablesFicheDetail(ecole, *eleve, first, last)));
        fiches.Rapports.push_back(CartesRapport(
            titre, QStringLiteral("RepDetailAbsencesPart2"), int(fiches.Rapports.size()) + 1,
            LignesLegende(ecole, *eleve, premierCode, sansObsoletes), VariablesFicheLegende(ecole, *eleve)));
        // Frees each student's absences once both reports are built, which limits memory on long
        // lists. The student open in the grid is left alone because the grid still relies on that
        // data.
        if (eleve != contexte.EleveGrille)
            eleve->ReleaseAbsences();
    }
    for (const auto &rapport : fiches.Rapports)
        fiches.Composite->Add(&rapport->Report());
    return fiches;
}

std::unique_ptr<TRapport2> BuildAbsenceRecap(TEcole &ecole, const QList<TEleve *> &eleves, TDateTime first,
                                             TDateTime last)
{
    auto rapport = std::make_unique<TRapport2>(QString::fromUtf8(kTitreRecapitulatifAbsences),
                                               ModeleCartesAbsences(QStringLiteral("RecapitulatifAbsence")));
    AjouteNoeudsRapport(*rapport, RecapitulatifClasses(eleves, first, last));
    rapport->SetVariables(VariablesRecapitulatif(ecole, first, last));
    return rapport;
}

void PrintAbsenceCards(const TContexteImpressionAbsences &ctx, QWidget *, const QList<TEleve *> &eleves,
                       bool withLates, TDateTime first, TDateTime last)
{
    const TCarteAbsence textes;
    const TCartesAbsences cartes = ConstruitCartesAbsence(ctx, eleves, withLates, first, last, textes);
    if (cartes.Lettres.empty()) {
        ShowInfo(QStringLiteral("Aucune information à imprimer"));
        return;
    }
    auto rapport = RapportCartesAbsence(cartes);
    // Leaving here, or declining the question below, records nothing on the students.
    if (!rapport->ShowReport())
        return;
    if (!AskConfirmation(QStringLiteral("Voulez-vous valider l'envoi des cartes d'absences ?")))
        return;
    // Read once so that all the entries of one mailing carry the same time.
    const TDateTime maintenant = Clock::Now();
    // Goes through the Journal returned with the cards, not the eleves asked for, so the records
    // follow what was built.
    for (TEleve *eleve : cartes.Journal)
        eleve->AjouteDocument(cartes.NomDocument, 1, 0, maintenant);
}

void PrintAbsenceSheets(const TContexteImpressionAbsences &ctx, QWidget *, int eleveId,
                        const QStringList &classKeys, TDateTime first, TDateTime last)
{
    QList<TEleve *> eleves;
    CollectSelectedStudents(ctx, eleves, eleveId, classKeys);
    TFichesAbsences fiches = BuildAbsenceSheets(ctx, eleves, first, last);
    // Testing the reports rather than the student list also covers a list holding nothing but null
    // entries.
    if (fiches.Rapports.empty()) {
        ShowInfo(QStringLiteral("Aucune information à imprimer"));
        return;
    }
    fiches.Composite->ShowReport();
}

void PrintAbsenceRecap(const TContexteImpressionAbsences &ctx, QWidget *, const QList<TEleve *> &eleves,
                       TDateTime first, TDateTime last)
{
    // Declared outside the block so that the report outlives the cursor guard.
    std::unique_ptr<TRapport2> rapport;
    {
        // The hourglass while the counters run; the preview gets the usual cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard restores the cursor even if building the report throws.
        const auto curseur = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        rapport = BuildAbsenceRecap(*ctx.Ecole, eleves, first, last);
    }
    if (rapport->IsEmpty()) {
        ShowInfo(QStringLiteral("Aucune information à imprimer"));
        return;
    }
    rapport->ShowReport();
}
