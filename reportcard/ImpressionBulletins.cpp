/*
 * Turns a selection of pupils into one composite print. A first pass only looks for competence
 * cards and, on meeting one, hands the whole selection back before anything is prepared. The
 * second pass takes each pupil's card, chooses a template for it, fills a list of variables and
 * adds one or more reports to the composition. Split templates are kept by key for the length of
 * the run, while cards are let go pupil by pupil, except those of the pupil on display. The
 * printing entry point wraps this with the message or the preview, then frees the pages.
 */
#include "reportcard/ImpressionBulletins.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportTemplate.h"
#include "reportcard/BulletinDocuments.h"
#include "reportcard/OffreImpression.h"
#include "reportcard/RapportComposite.h"
#include "reportcard/VariablesBulletin.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <memory>

namespace {

// With this value in GlobalParams.SRCINFELEV, ComposeBulletins skips its search for competence
// cards.
const QString kImpSielOrdinaire = QStringLiteral("Siel (ordinaire)");

// The pages of a template, each alone in a template of its own; one entry
// for a template of fewer than two pages (kept whole).
QList<QByteArray> ImpPagesModele(const QByteArray &modele, const QString &nom)
{
    TReportTemplate t;
    // An empty or unreadable template also comes back as it was given, so the list has at least
    // one entry and the caller may take its first without a test.
    if (modele.isEmpty() || !ReadReportTemplate(modele, nom, t, nullptr) || t.pages.size() < 2)
        return {modele};
    QList<QByteArray> pages;
    for (int u = 0; u < t.pages.size(); ++u) {
        // The copy keeps whatever else the template holds; only its list of pages is cut down to
        // one.
        TReportTemplate seule = t;
        seule.pages = {t.pages.at(u)};
        pages << WriteReportTemplate(seule);
    }
    return pages;
}

QString ImpNomEleve(const TEleve *eleve)
{
    return eleve->GetNomMajuscule() + QStringLiteral(" ") + eleve->PRENOM;
}

} // namespace

bool EstClasseS1Exclue(const QString &classeCode, int anneeScolaire)
{
    // The codes must match exactly: "S1" gives false for 2025 and true for 2026, and "2 S1" is
    // never excluded.
    return anneeScolaire >= 2026 && (classeCode == QLatin1String("1 DI S1") || classeCode == QLatin1String("S1") ||
                                     classeCode == QLatin1String("CF4 S1"));
}

TResultatBulletins ComposeBulletins(const TDemandeBulletins &d, TCompositionBulletins &composition)
{
    // Done before the school is tested, so a request without a school also leaves the composition
    // initialised.
    composition.InitPages();
    TEcole *ecole = d.Ecole;
    if (!ecole)
        return TResultatBulletins::Vide;
    // Both passes must look at the same card, hence one place for the choice. The call can raise,
    // so each use sits in a try block.
    const auto carteDe = [&d](TEleve *eleve) -> TBulletinEleve * {
        return d.BulletinPrecedent ? eleve->GetAncienBulletin() : eleve->GetBulletin();
    };
    // The window's pupil keeps his cards, whichever of them is printed: the
    // window points at them.
    const TEleve *eleveAffiche = d.BulletinAffiche ? d.BulletinAffiche->Eleve : nullptr;
    // Accepts a null pupil or a null card. The card is compared as well as the pupil, which
    // protects the displayed card even if it is reached through another pupil object.
    const auto libere = [&d, eleveAffiche](TEleve *eleve, const TBulletinEleve *carte) {
        if (eleve && eleve != eleveAffiche && (!carte || carte != d.BulletinAffiche)) {
            eleve->ReleaseBulletins();
            eleve->ReleaseAbsences();
        }
    };

    QList<TEleve *> selection;
    selection.reserve(d.Selection.size());
    // A pupil who is not found stays as a null entry, so that positions in this list, in the
    // request and in the read-ahead remain the same.
    for (const QString &id : d.Selection)
        selection << ecole->GetEleveById(id.toInt());
    // The current cards are read a lot ahead, each released after its pupil;
    // the earlier cards of a class change stay read one by one.
    const QList<TEleve *> enAvance = d.BulletinPrecedent ? QList<TEleve *>() : selection;

    // This pass runs before any report is added, so returning Competences leaves no half-built
    // print. One model of TYPE_TOTAL 7 is enough to send back the whole selection, ordinary cards
    // included.
    if (GlobalParams.SRCINFELEV != kImpSielOrdinaire) {
        // Local to this block: this reader is gone before the second pass builds its own over the
        // same pupils.
        TCartesEnAvance avance(enAvance);
        for (qsizetype i = 0; i < selection.size(); ++i) {
            TEleve *eleve = selection.at(i);
            if (!eleve)
                continue;
            avance.Avant(i);
            TBulletinEleve *carte = nullptr;
            try {
                carte = carteDe(eleve);
            } catch (const Exception &) {
                continue; // told when the pupil's turn comes
            }
            if (!carte)
                continue;
            const TModeleBulletin *modele = carte->GetModeleBulletin();
            // The competence-only cards print on their own (the caller's).
            if (modele && modele->TYPE_TOTAL == 7)
                return TResultatBulletins::Competences;
            // The second pass fetches the card again; letting it go here keeps a long selection
            // from holding all its cards at once.
            libere(eleve, carte);
        }
    }

    const auto integre = d.ModeleIntegre ? d.ModeleIntegre : std::function<QByteArray(const QString &)>(
                                                                  &TFrmBulletinDocument::Modele);
    // A template is fetched and split once for each key. Two cards with the same choix.Cle
    // therefore share the pages of the first one met, so the key has to identify the source.
    QHash<QString, QList<QByteArray>> pagesParCle;
    bool avertiS1 = false;
    TEleve *precedent = nullptr;
    TBulletinEleve *cartePrecedente = nullptr;
    TGrille *grillePrecedente = nullptr;
    // An empty selection gives -1: the loop does not run.
    const int dernier = int(d.Selection.size()) - 1;
    QList<QPair<QString, TMatiere *>> matieresEpreuves;

    TCartesEnAvance avance(enAvance);
    for (int i = 0; i <= dernier; ++i) {
        // The release waits for the next turn, so that the many early exits below need no release
        // of their own once `precedent` is set.
        libere(precedent, cartePrecedente);
        precedent = nullptr;
        cartePrecedente = nullptr;
        TEleve *eleve = selection.at(i);
        avance.Avant(i);
        // Called for a null pupil too, with an empty text, so the positions shown have no gap.
        if (d.Progression)
            d.Progression(i, dernier, eleve ? ImpNomEleve(eleve) : QString());
        if (!eleve)
            continue;
        // Tested before the card is asked for, as these pupils need none here.
        if (EstClasseS1Exclue(eleve->CLASSE_CODE, eleve->AnneeScolaire)) {
            if (!avertiS1)
                ShowWarning(QStringLiteral("Les bulletins des élèves de S1 doivent être imprimés à partir du module "
                                           "\"Tableau de Bord\".\r\nLes bulletins de ces élèves ne seront donc pas "
                                           "imprimés ici."));
            avertiS1 = true;
            // The read-ahead may already have loaded something for him, and `precedent` is not set
            // on this path, so he is released at once.
            libere(eleve, nullptr);
            continue;
        }
        TBulletinEleve *carte = nullptr;
        try {
            carte = carteDe(eleve);
        } catch (const Exception &e) {
            ShowError(e.Message() + QStringLiteral(" ") + ImpNomEleve(eleve));
            continue;
        }
        // Set before the null test, so a pupil without a card also has his absences released on
        // the next turn.
        precedent = eleve;
        cartePrecedente = carte;
        if (!carte)
            continue;
        const TModeleBulletin *modele = carte->GetModeleBulletin();
        const int modeleId = modele ? modele->Id : 0;
        // Model 113 prints its summative evaluation as June's, for that pupil alone.
        const int genre = modeleId == 113 && d.Genre != 0 ? 2 : d.Genre;
        const TClasse *classe = eleve->Classe;
        // A card without a model counts as model 0 with an empty title, and a pupil without a
        // class as level 0 and type 0.
        const TChoixModele choix = ChoixModeleBulletin(genre, modeleId, modele ? modele->LIBELLE : QString(),
                                                       classe ? classe->Niveau : 0,
                                                       classe ? int(classe->TypeEnseignement) : 0, eleve->AnneeScolaire);
        if (!choix.Imprime)
            continue;

        // The teacher lists of the previous grid's class subjects are no longer needed.
        TGrille *grille = eleve->GetGrille();
        if (grillePrecedente && grille != grillePrecedente && grillePrecedente->GetMatieresClasse())
            grillePrecedente->GetMatieresClasse()->ReleaseProfesseurs();
        grillePrecedente = grille;

        // A new list for each pupil, held by shared pointer because the reports of his several
        // pages all refer to it.
        auto variables = std::make_shared<QStringList>();
        matieresEpreuves.clear();
        TContexteVariables c;
        c.Eleve = eleve;
        c.Bulletin = carte;
        c.Genre = genre;
        c.BulletinAncien = d.BulletinPrecedent;
        c.CodesLettres = d.CodesLettres;
        c.CouleurModule = d.CouleurModule;
        // The context points at the list declared outside the loop; it is cleared above so that
        // one pupil's subjects do not reach the next.
        c.MatieresEpreuves = &matieresEpreuves;
        try {
            RemplitVariablesBulletin(c, *variables);
        } catch (const EArretImpression &e) {
            // Jumps to the last position so that the progress display is finished before the
            // warning comes up.
            if (d.Progression)
                d.Progression(dernier, dernier, QString());
            ShowWarning(e.Message());
            // No further turn will release this pupil, so it is done before leaving.
            libere(precedent, cartePrecedente);
            composition.LibererPages();
            return TResultatBulletins::Arrete;
        }

        auto pages = pagesParCle.find(choix.Cle);
        if (pages == pagesParCle.end()) {
            // A named built-in template takes precedence over the model's own layout. With
            // neither, the source is empty and still yields one entry.
            const QByteArray source = choix.ModeleIntegre.isEmpty()
                                          ? (modele ? modele->GetLayout() : QByteArray())
                                          : integre(choix.ModeleIntegre);
            pages = pagesParCle.insert(choix.Cle, ImpPagesModele(source, choix.Titre));
        }
        // A single page is added under the template's key. Otherwise the key is the pupil's id
        // followed by the page index: pupil 512 with two pages gives "5120" and "5121", the flag
        // being true from the second page on.
        if (pages->size() < 2) {
            composition.AddReport(choix.Cle, choix.Titre, variables, false, pages->constFirst());
        } else {
            // A card of several design pages: each page is a report of its own.
            for (int u = 0; u < pages->size(); ++u)
                composition.AddReport(QString::number(eleve->ELEVE_ID) + QString::number(u), choix.Titre, variables,
                                      u > 0, pages->at(u));
        }
    }
    // The last pupil has no following turn to release him.
    libere(precedent, cartePrecedente);
    return composition.IsEmpty() ? TResultatBulletins::Vide : TResultatBulletins::Compose;
}

TResultatBulletins ImprimeBulletins(const TDemandeBulletins &demande, TCompositionBulletins &composition,
                                 const std::function<void(TCompositeReport &)> &montre)
{
    const TResultatBulletins resultat = ComposeBulletins(demande, composition);
    // Arrete and Competences are silent here: the first has already shown its warning, the second
    // is left to the caller.
    if (resultat == TResultatBulletins::Vide)
        ShowInfo(QStringLiteral("Aucun bulletin existant"));
    else if (resultat == TResultatBulletins::Compose && montre)
        montre(composition.Composite());
    // Runs for each outcome, and after `montre` has returned, so the preview must not use the
    // composite beyond its own call.
    composition.LibererPages();
    return resultat;
}
