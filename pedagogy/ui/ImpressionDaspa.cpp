/*
 * Prints the DASPA sheets and connects that printing to the card window through two hooks. A print
 * message goes to RouteImpression with two callbacks: one broadcasts the list of reports on offer,
 * the other turns the user's choice into a list of pupils and calls PrintReports. That function
 * builds one numbered report per sheet, fills its nodes and variables, installs the tick-box hook
 * and shows all the sheets in one composite.
 */
#include "pedagogy/ui/ImpressionDaspa.h"

#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "pedagogy/ImpressionDaspa.h"
#include "pedagogy/ui/Frm_BulletinDASPA.h"
#include "pedagogy/ui/Frm_CompetencesProfesseurs.h"
#include "pedagogy/ui/ImpressionConseilUi.h"
#include "platform/report/ReportEngine.h"
#include "shell/WindowMessages.h"

#include <memory>
#include <vector>

namespace ImpressionDaspa {

namespace {

// Copies a line and its details, depth first, into report nodes. The line's values become
// variables of its own node, and a null `parent` makes a top-level record.
void AjouteLigneDaspa(TRapport2 &rapport, TRapportNode *parent, const TLigneFeuille &ligne)
{
    TRapportNode *n = rapport.AddNode(parent, ligne.Titre());
    ligne.Valeurs().PourChaque(
        [n](const QString &nom, const QString &valeur) { n->SetVariable(nom, valeur); });
    for (const TLigneFeuille &d : ligne.Details())
        AjouteLigneDaspa(rapport, n, d);
}

} // namespace

QStringList NomsRapports(const TEcole &ecole)
{
    return NomsRapports(ecole.GetLibelleAnneeScolaire());
}

void CochesDaspa(TReport &rapport)
{
    TReport *r = &rapport;
    // The capture copies the earlier hook before the assignment replaces it, so the earlier one
    // still runs first. Calling this twice on one report would stack the check twice, with the
    // same result.
    rapport.OnEnterRect = [precedent = rapport.OnEnterRect, r](TReportView &view) {
        if (precedent)
            precedent(view);
        if (!view.name.startsWith(QLatin1String("Coche_")))
            return;
        // The last underscore separates the value, so the name may contain underscores but the
        // value may not. "Coche_LIRE_1_OUI" has its last one at position 12: the name is the 6
        // characters from position 6, "LIRE_1", and the value is "OUI".
        const int fin = int(view.name.lastIndexOf(QLatin1Char('_')));
        const QString nom = view.name.mid(6, fin - 6);
        const QString valeur = view.name.mid(fin + 1);
        // The comparison is exact, case included. The text is replaced either way, so whatever the
        // template holds in such a view is not printed.
        view.text = r->ResolveValue(nom) == valeur ? QStringLiteral("X") : QString();
    };
}

int PrintReports(TEcole &ecole, int index, const QList<TEleve *> &eleves, TEleve *eleveAffiche,
                 QWidget *parent)
{
    // For a single pupil the callback is expected to give (0, 0), which the functor ignores, so no
    // window opens.
    TProgressionFenetre fenetre(QStringLiteral("Impression des bulletins"),
                                QStringLiteral("Création des bulletins en cours..."), parent);
    const QList<TFeuilleDaspa> feuilles =
        FeuillesEleves(ecole, index, eleves, eleveAffiche,
                       [&fenetre](int i, int dernier, const QString &nom) { fenetre(i, dernier, nom); });
    if (feuilles.isEmpty())
        return 0;
    // Declared before the composite so that the composite, which holds pointers to these reports,
    // is destroyed first.
    std::vector<std::unique_ptr<TRapport2>> rapports;
    TCompositeReport composite(QStringLiteral("Bulletin DASPA"));
    for (const TFeuilleDaspa &f : feuilles) {
        auto r =
            TRapport2::CreateNumbered(QStringLiteral("Bulletin DASPA"), ModelePedagogie(f.Modele), f.Numero);
        for (const auto &v : f.Variables)
            r->SetVariable(v.first, v.second);
        for (const TLigneFeuille &l : f.Lignes)
            AjouteLigneDaspa(*r, nullptr, l);
        CochesDaspa(r->Report());
        composite.Add(&r->Report());
        // Only the owning pointer moves; the report stays where it is, and the address just given
        // to the composite remains valid.
        rapports.push_back(std::move(r));
    }
    composite.ShowReport();
    // Counts sheets, not pupils.
    return int(feuilles.size());
}

void RegisterDaspaHooks()
{
    DaspaHooks().Impression = [](TFrmBulletinDASPA &fenetre, TWindowMessage &message) {
        RouteImpression(
            &message,
            [&fenetre] {
                TEcole *ecole = fenetre.Ecole();
                if (!ecole)
                    return;
                TPrintOfferMessage offre;
                offre.Reports = NomsRapports(*ecole);
                offre.ChooseClasses = true;
                offre.ChooseStudents = true;
                // 0 stands for no pupil when the window shows none.
                offre.SelectedId = fenetre.Eleve() ? fenetre.Eleve()->ELEVE_ID : 0;
                offre.Sender = &fenetre;
                SendToAllWindows(offre);
            },
            [&fenetre](const TPrintChoiceMessage &choix) {
                TEcole *ecole = fenetre.Ecole();
                if (!ecole)
                    return;
                // An Exception raised while reading or printing ends as a message box here and
                // does not travel on through the message handling. Other exception types still
                // pass.
                try {
                    TEleveLines lignes;
                    ecole->GetElevesSelection(choix.Students, choix.SelectionTexts(), lignes);
                    QList<TEleve *> eleves;
                    // Lines without a pupil are dropped, and a pupil found on several lines is
                    // kept once, at his first place; otherwise his sheets would be printed again
                    // for each line.
                    for (const auto &l : lignes)
                        if (l.second && !eleves.contains(l.second))
                            eleves << l.second;
                    PrintReports(*ecole, choix.ReportIndex, eleves, fenetre.Eleve(), &fenetre);
                } catch (const Exception &e) {
                    ShowError(e.Message());
                }
            });
    };
    DaspaHooks().AjouteCompetences = [](TFrmBulletinDASPA &fenetre, TMatiere *matiere,
                                        TMatiere *matiereSecondaire, TEleve *eleve, int periode, int annee,
                                        TProfesseur *professeur) {
        TFrmCompetencesProfesseurs assistant(&fenetre);
        // Init must come before the wizard is shown, since it supplies the subjects, pupil,
        // period, year and teacher. The wizard is a local object and is destroyed when this hook
        // returns.
        assistant.Init(matiere, matiereSecondaire, eleve, periode, annee, professeur);
        ShowModal(assistant);
    };
}

} // namespace ImpressionDaspa
