/*
 * Turns a pupil's situation into flags, texts and positions that the caller applies to its
 * controls. The run-time buttons come from BoutonsDecision, which places each one through
 * PositionBoutonDecision, and LargeurBoutonsDecision then measures the finished list. The fixed
 * row starts from the defaults of TLigneFixe, which LigneFixeDecision changes rule after rule,
 * later rules building on earlier ones. No function keeps state between calls.
 */
#include "reportcard/PanneauDecision.h"

#include "core/BulletinModelFamilies.h"
#include "core/GridCodes.h"
#include "internships/Class_Attestations.h"
#include "model/evaluation/TypesDecision.h"

#include <algorithm>
#include <initializer_list>

const QString kDemandeCEBDecision =
    QStringLiteral("Veuillez indiquer si l'élève a obtenu son CEB en cliquant sur l'icône       ci-dessous.");
const QString kQuestionEffaceDecision =
    QStringLiteral("Voulez-vous effacer les résultats de cet élève pour l'année affichée ?");
const QString kToutesFormesSections = QStringLiteral("Toutes les formes et sections");

namespace {

bool PanDecCodeParmi(const QString &code, std::initializer_list<const char *> codes)
{
    for (const char *c : codes)
        if (code == QLatin1String(c))
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------- run-time buttons

QPoint PositionBoutonDecision(int index, int hauteurBouton)
{
    // The division gives the column and the remainder the row: with buttons 25 high, index 5 is
    // column 1, row 1, so (220, 42).
    return QPoint((index / kBoutonsParColonne) * kLargeurBoutonDecision + 10,
                  (hauteurBouton + 7) * (index % kBoutonsParColonne) + 10);
}

QList<TBoutonDecision> BoutonsDecision(const TDecBoutons &permis, const TAttestations &attestations,
                                       int session, int hauteurBouton)
{
    QList<TBoutonDecision> boutons;
    // With DemandeCEB set no button is offered, whatever the list of permitted codes holds.
    if (permis.DemandeCEB)
        return boutons;
    for (int code : permis.Liste()) {
        TBoutonDecision b;
        b.Code = code;
        b.Libelle = LibelleDecision(code);
        b.Couleur = CouleurDecisionWindows(code);
        // The size before the append is the new button's index. Disabled buttons are appended too,
        // so they keep their place in the columns.
        const QPoint p = PositionBoutonDecision(int(boutons.size()), hauteurBouton);
        b.Gauche = p.x();
        b.Haut = p.y();
        b.Actif = DecisionActive(attestations, permis.CodeClasse, code, session);
        boutons << b;
    }
    return boutons;
}

int LargeurBoutonsDecision(const QList<TBoutonDecision> &boutons)
{
    // Columns fill from left to right, so the last button is in the rightmost one: five buttons
    // give 220 + 210 = 430.
    return boutons.isEmpty() ? 0 : boutons.last().Gauche + kLargeurBoutonDecision;
}

// ------------------------------------------------------------ fixed row

bool EstCodeFixe(int code)
{
    return (code >= 1 && code <= 7) || code == DecisionC3D || code == DecisionEpreuve ||
           code == DecisionRapportCompetence;
}

TLigneFixe LigneFixeDecision(const TContexteLigneFixe &c)
{
    TLigneFixe l;
    const QString &code = c.CodeClasse;
    // The first matching branch wins, so a complementary grid code goes before the study level.
    // Models 67 and 68, and levels below 5 with another code, keep the defaults.
    if (c.Modele != 0 && IsBulletinModelSetA(c.Modele) && c.Modele != 67 && c.Modele != 68) {
        if (IsThirdComplementaryGridCode(code)) {
            l.RapportCompetence = true;
            l.Aob = l.Aoc = l.Ajourne = false;
        } else if (c.NiveauEtude == 5) {
            l.Ajourne = l.Aob = false;
            l.Epreuve = true;
        } else if (c.NiveauEtude == 6 && c.Modele322) {
            l.C3D = l.Aob = l.Aoc = l.Ajourne = false;
            l.Epreuve = true;
        } else if (c.NiveauEtude > 5) {
            // Reached by level 6 without model 322 and by levels above 6; unlike the branches
            // before it, this one leaves the ajournement in place.
            l.C3D = true;
            l.Aob = l.Aoc = false;
        }
    }
    // Kept apart from Aob, which the model rules set: in class year 5, teaching types 1 and 4 lose
    // the active state while type 2 keeps it.
    l.AobActif = !(((c.TypeEnseignement == 1 || c.TypeEnseignement == 4) && c.NiveauClasse == 5) ||
                   c.NiveauClasse == 6 || c.NiveauClasse == 7 ||
                   PanDecCodeParmi(code, {"1 D4 1 P", "1 D4 2 P", "1 D4 3 P", "1 D4 3C P"}));
    // Skipped when the model rules already gave the C3D. Aoa stays true here, so the caller must
    // read C3DALaPlaceAoa to know of the exchange.
    if ((c.AnneeScolaire == 2019 || c.AnneeScolaire == 2020) && c.Modele != 0 && !l.C3D &&
        PanDecCodeParmi(
            code, {"1 D3 6 P", "1 D3 6 TQ", "1 D3 7 P", "1 D3 7B P", "1 D3 7 TQ", "R D3 6 P", "R D3 7B P"})) {
        l.C3DALaPlaceAoa = true;
        l.C3D = true;
        l.Aob = false;
    }
    l.PremierDegre = c.AnneeScolaire < 2008 && PanDecCodeParmi(code, {"G11OB", "G11OC", "G12", "G13", "P12"});
    // The second session has no ajournement.
    if (c.Session == 2)
        l.Ajourne = false;
    // The two AOB inputs exclude each other: a stored AOB gives RestrictionConseil in 2015 and
    // PanneauAOB in 2016; another decision gives neither.
    const bool aob = c.TypeResultat == DecisionAOB;
    l.RestrictionConseil = aob && c.AnneeScolaire < 2016;
    l.PanneauAOB = aob && c.AnneeScolaire >= 2016;
    l.Ajrn = DecisionReporteMatieres(c.TypeResultat);
    return l;
}

bool SousReservePermise(int code)
{
    return code == DecisionAOA || code == DecisionAOB || code == DecisionAOC || code == DecisionC3D;
}

QList<int> FormesSectionsCitees(const QString &restrictions)
{
    QList<int> citees;
    // The result follows the numbering of the form-sections, not the order of their names in the
    // text.
    for (int i = 1; i <= NombreFormesSections; ++i)
        if (!restrictions.isEmpty() && restrictions.contains(NomFormeSection(i)))
            citees << i;
    return citees;
}

// ---------------------------------------------------------- attestation inputs

TEtatAttestation EtatAttestationDecision(int code)
{
    TEtatAttestation e;
    e.Combo = code != 0 && code != DecisionAjournement;
    e.Restrictions = code == DecisionAOB;
    e.Orientations = code == DecisionAReO;
    return e;
}

bool InformationAttestation(const TAttestation *attestation)
{
    return attestation && !attestation->REMARQUES.trimmed().isEmpty();
}

bool FormesSectionsAttestation(const TAttestation *attestation)
{
    return attestation && attestation->OPTIONS_TYPE == 1;
}

bool SelectionAnnexeAutomatique(int nombreAnnexes)
{
    return nombreAnnexes == 1 || nombreAnnexes == 2;
}

// ------------------------------------------------------------------- layout

int LargeurPanAOB(int largeurPanResultat, int gauchePanAOB)
{
    return std::min(468, largeurPanResultat - gauchePanAOB - 10);
}

QPoint PositionInformationAttestation(QPoint combo, int largeurPopup, int hauteurPopup)
{
    // The pop-up's right edge falls 65 past the combo's left and its bottom 20 below the combo's
    // top: a 300 x 150 pop-up for a combo at (500, 400) goes to (265, 270).
    return QPoint(combo.x() - largeurPopup + 65, combo.y() - hauteurPopup + 20);
}
