/*
 * Prints the PIA reports and runs the yearly copy. ImprimePIA takes one of two paths according to
 * the report chosen: the two competence summaries collect the pupils in one tree behind a single
 * report, while the others build one page per pupil and join the pages in a composite. On both
 * paths LibereEleve is called once a pupil's data has been used, so long lists do not have to be
 * held whole. The trees and reports are owned here and must outlive the preview. RecopiePIAClick
 * is separate and only leads the user through the copy.
 */
#include "pedagogy/ui/ImpressionPIA.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "documents/ui/Frm_Rapport2.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "documents/ui/TRapportListe.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/PIA.h"
#include "pedagogy/RapportsPIA.h"
#include "pedagogy/ui/ImpressionConseilUi.h"
#include "platform/report/ReportEngine.h"

#include <QColor>
#include <QTreeWidget>

#include <memory>
#include <vector>

using namespace RapportsPIA;

namespace ImpressionPIA {

namespace {

// Each pair becomes one "name=value" text, so a pair of "COL" and "N" gives "COL=N".
QStringList ChampsNoeudPIA(const TNoeudRapport &n)
{
    QStringList champs;
    for (const auto &v : n.Valeurs)
        champs << v.first + QLatin1Char('=') + v.second;
    return champs;
}

void AjouteNoeudsPIA(QTreeWidget &arbre, QTreeWidgetItem *parent, const QList<TNoeudRapport> &noeuds)
{
    for (const TNoeudRapport &n : noeuds) {
        // The item's own text is the value of the first pair, without its name, so the order of a
        // node's values matters. A node without values gets an empty text.
        const QString texte = n.Valeurs.isEmpty() ? QString() : n.Valeurs.first().second;
        AjouteNoeudsPIA(arbre, AddReportItem(&arbre, parent, texte, ChampsNoeudPIA(n)), n.Enfants);
    }
}

// A report and the hidden tree it reads, alive until the preview closes.
struct TPagePIA
{
    // The tree is declared first so that it is destroyed last, after the report that points to it.
    std::unique_ptr<QTreeWidget> Arbre;
    std::unique_ptr<TRapportBase> Rapport;
};

QString TitulairePIA(TEleve *eleve)
{
    // A pupil without a class teacher gives an empty name, so the variable is still set in the
    // report.
    TProfesseur *titulaire = eleve->GetTitulaire();
    return titulaire ? titulaire->GetDisplayName() : QString();
}

void Progression(TProgressionFenetre &fenetre, int i, int dernier, const QString &nom)
{
    fenetre(i, dernier, nom);
}

// A cell "N" (the subject lacks the competence) is filled and written in
// the same grey, so that it reads as an empty grey cell.
void GriseCellulesN(TReport &rapport)
{
    // Static, so the hook can use it without a capture, long after this function has returned.
    static const QColor gris(236, 233, 216);
    TReport *r = &rapport;
    rapport.OnEnterRect = [precedent = rapport.OnEnterRect, r](TReportView &view) {
        if (precedent)
            precedent(view);
        // The view is recognised by its raw placeholder, and the value is looked up separately.
        // Only cells whose whole text is "[COL]" are affected; one that mixes the placeholder with
        // other text is left alone.
        if (view.text == QLatin1String("[COL]") &&
            r->ResolveValue(QStringLiteral("COL")) == QLatin1String("N")) {
            view.fill = gris;
            view.colour = gris;
        }
    };
}

} // namespace

int ImprimePIA(TEcole &ecole, int index, const QList<TEleve *> &eleves, int periode, TEleve *eleveAffiche,
               QWidget *parent)
{
    TProgressionFenetre fenetre(QStringLiteral("Impression des compétences non acquises"),
                                QStringLiteral("Création du rapport en cours ..."), parent);
    auto progression = [&fenetre](int i, int dernier, const QString &nom) {
        Progression(fenetre, i, dernier, nom);
    };
    // Of this year's settings, the commitments report uses the periods and the form of its title.
    const PIA::TMiseEnPage mise = PIA::MiseEnPage(ecole.AnneeScolaire);
    const QString annee = ecole.GetLibelleAnneeScolaire();
    std::vector<TPagePIA> pages;
    // Several pupils' grids read their codes in one select, and their
    // subjects without their cards.
    std::unique_ptr<TCodesPeriodePIA> codes;
    std::unique_ptr<TColonnesGrillesPIA> colonnes;
    // For one pupil, or for another report, both pointers stay null and FillPeriodicGrid receives
    // null for them. `colonnes` also decides the last argument of PourChaqueEleve below, so the
    // two conditions must stay together.
    if ((index == rpPeriodiqueNonAcquis || index == rpPeriodiqueATravailler) && eleves.size() > 1) {
        codes = std::make_unique<TCodesPeriodePIA>(ecole.AnneeScolaire, periode);
        colonnes = std::make_unique<TColonnesGrillesPIA>(eleves);
    }

    if (index == rpRecapitulatifComplet || index == rpRecapitulatifAcquis) {
        const bool complet = index == rpRecapitulatifComplet;
        TPagePIA page;
        page.Arbre = std::make_unique<QTreeWidget>();
        int eleves_ = 0;
        PourChaqueEleve(eleves, progression, [&](TEleve *e) {
            const QList<TNoeudRapport> noeuds = ArbreRecapitulatif(e, &ecole, complet);
            // Adds the number of top-level nodes, so a pupil with nothing to report adds 0. The
            // total is both the test for an empty report and the value returned.
            eleves_ += int(noeuds.size());
            AjouteNoeudsPIA(*page.Arbre, nullptr, noeuds);
            // Called last, when the pupil's nodes are in the tree and nothing more is read from
            // him.
            LibereEleve(e, eleveAffiche);
        });
        if (eleves_ == 0)
            return 0;
        // Declared after `page`, so the report is destroyed before the tree it reads.
        auto rapport = std::make_unique<TRapport>(
            QStringLiteral("Récapitulatif des compétences"),
            ModelePedagogie(complet ? QStringLiteral("RecapitulatifCompetenceFull")
                                    : QStringLiteral("RecapitulatifCompetencePIA")),
            page.Arbre.get());
        rapport->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC);
        rapport->SetVariable(QStringLiteral("AnneeScolaire"), annee);
        rapport->ShowReport();
        return eleves_;
    }

    // Declared after `pages`, so it is destroyed first and does not outlive the reports it points
    // to.
    TCompositeReport composite(index == rpEngagements
                                   ? QStringLiteral("Récapitulatif de engagements de l'année")
                                   : NomRapportPeriodique(index == rpPeriodiqueATravailler));
    // Builds one pupil's page, and keeps it only if a report was made.
    const auto traite = [&](TEleve *e) {
        TPagePIA page;
        page.Arbre = std::make_unique<QTreeWidget>();
        if (index == rpEngagements) {
            const QList<TNoeudRapport> noeuds = BuildCommitmentReport(e, &ecole, mise.Periodes);
            // A pupil without commitments leaves page.Rapport null and gets no page. Numbers come
            // from the pages already kept, so they have no gaps: if only the first and third
            // pupils have commitments, their pages are numbered 1 and 2.
            if (!noeuds.isEmpty()) {
                AjouteNoeudsPIA(*page.Arbre, nullptr, noeuds);
                auto r = TRapport::CreateNumbered(QStringLiteral("Récapitulatif des engagements"),
                                                  ModelePedagogie(QStringLiteral("Engagement")),
                                                  page.Arbre.get(), int(pages.size()) + 1);
                r->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC);
                r->SetVariable(QStringLiteral("AnneeScolaire"), annee);
                r->SetVariable(QStringLiteral("NomEleve"), e->GetNomPrenom());
                r->SetVariable(QStringLiteral("Classe"), e->Classe ? e->Classe->GetLibelle() : QString());
                r->SetVariable(QStringLiteral("TitreRapport"), TitreRapportEngagements(mise.Nouvelle));
                r->SetVariable(QStringLiteral("Titulaire"), TitulairePIA(e));
                page.Rapport = std::move(r);
            }
        } else {
            const bool aTravailler = index == rpPeriodiqueATravailler;
            const TGrillePeriodique g =
                FillPeriodicGrid(e, &ecole, periode, aTravailler, codes.get(), colonnes.get());
            // The hidden list view: the competence column, then one a subject.
            QTreeWidget vue;
            vue.setColumnCount(int(g.Colonnes.size()) + 1);
            // The first heading is empty because column 0 holds the competences. With 8 subjects
            // the view has 9 columns, and subject c of the grid stands in column c + 1.
            vue.setHeaderLabels(QStringList{QString()} + g.Colonnes);
            vue.setColumnWidth(0, TGrillePeriodique::kLargeurReference);
            for (int c = 1; c <= g.Colonnes.size(); ++c)
                vue.setColumnWidth(c, TGrillePeriodique::kLargeurColonne);
            for (int r = 0; r < g.Competences.size(); ++r) {
                auto *item = new QTreeWidgetItem(&vue);
                item->setText(0, g.Competences[r]);
                for (int c = 0; c < g.Cellules[r].size(); ++c)
                    item->setText(c + 1, g.Cellules[r][c]);
            }
            // The tree given here has received no items; the rows of this report come from the
            // list view above.
            auto r =
                TRapportListe::CreateNumbered(NomRapportPeriodique(aTravailler),
                                              ModeleListeRapport(true, TGrillePeriodique::kLargeurReference),
                                              page.Arbre.get(), int(pages.size()) + 1);
            r->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
            r->SetVariable(QStringLiteral("AnneeScolaire"), annee);
            r->SetVariable(QStringLiteral("NomRapport"), NomRapportPeriodique(aTravailler));
            r->SetVariable(QStringLiteral("NomSousRapport"),
                           QStringLiteral("Période ") + QString::number(periode));
            r->SetVariable(QStringLiteral("Nom"), e->GetNomMajuscule());
            r->SetVariable(QStringLiteral("Prenom"), e->PRENOM);
            r->SetVariable(QStringLiteral("Classe"), e->Classe ? e->Classe->GetLibelle() : QString());
            r->SetVariable(QStringLiteral("Grille"), e->Classe ? e->Classe->GrilleCode : QString());
            // The list view is local to this branch, so its columns must be handed over here,
            // while it still exists.
            r->SetColumnsFromListViews(&vue, nullptr);
            GriseCellulesN(r->Report());
            page.Rapport = std::move(r);
        }
        // Also reached when the pupil got no page, so that his data is released too.
        LibereEleve(e, eleveAffiche);
        if (page.Rapport)
            pages.push_back(std::move(page));
    };
    // The last argument is false only when the subject columns were read beforehand, that is, for
    // a periodic report of several pupils.
    PourChaqueEleve(eleves, progression, traite, !colonnes);
    if (pages.empty())
        return 0;
    // The composite is filled once the pages are complete. Each kept page has a report, so the
    // pointer needs no test.
    for (TPagePIA &p : pages)
        composite.Add(&p.Rapport->Report());
    composite.ShowReport();
    return int(pages.size());
}

// The -1 keeps a refusal distinct from a copy that found nothing, which returns 0.
int RecopiePIAClick(TEcole &ecole, QWidget *parent)
{
    Q_UNUSED(parent);
    if (!AskConfirmation(QuestionRecopie()))
        return -1;
    std::unique_ptr<TEcole> precedente = EcolePrecedente(ecole);
    const int copiees = RecopiePIA(ecole, *precedente);
    // Last year's school is freed before the messages appear; otherwise it would stay in memory
    // until the user closed them.
    precedente.reset();
    ShowInfo(MessageRecopie(copiees));
    if (AvertirRecopie(copiees, ecole.AnneeScolaire))
        ShowWarning(AvertissementRecopie());
    return copiees;
}

} // namespace ImpressionPIA
