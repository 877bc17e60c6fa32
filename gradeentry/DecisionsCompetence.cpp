/*
 * Works out, from plain context structures, which result page a pupil's deliberation shows, which
 * decision buttons it offers, which annexes go with a decision, and a few short texts. The fixed
 * buttons come from one function whose rules run in sequence. The dynamic ones start as a bit mask
 * built from the attestations, which Liste turns into ascending type numbers; the rank in that
 * list gives the button's place, and the type then selects the annexes. Nothing is kept between
 * calls, so the caller must pass the same context again when it asks for the annexes.
 */
#include "gradeentry/DecisionsCompetence.h"

#include "core/BulletinModelFamilies.h"
#include "core/GridCodes.h"
#include "core/base/DateRoutines.h"
#include "model/evaluation/TypesDecision.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/DecisionsFinAnnee.h"

#include <initializer_list>

const QString kInvitationCEB =
    QStringLiteral("Veuillez indiquer si l'élève a obtenu son CEB en cliquant sur l'icône       ci-dessous.");

namespace {

// Exact comparison: case and spaces count, so "1 D4 1 P" is found but "1D41P" is not.
bool DecCompParmi(const QString &code, std::initializer_list<const char *> codes)
{
    for (const char *c : codes)
        if (code == QString::fromUtf8(c))
            return true;
    return false;
}

bool DecCompContient(const QString &code, const char *morceau)
{
    return code.contains(QString::fromUtf8(morceau));
}

// A type outside 0 to 31 gives 0, since shifting a 32-bit value that far is undefined. Type 3
// gives 8.
quint32 DecCompBit(int type)
{
    return type >= 0 && type < 32 ? (quint32(1) << type) : 0;
}

// The SIGES codes of the first degree, the last match winning.
QString DecCompCodeSiges(const QString &codeClasse)
{
    QString remplacement;
    // The four tests are deliberately not chained with else: a code holding both "1L" and "2L"
    // ends as G12.
    if (DecCompContient(codeClasse, "1BIS"))
        remplacement = QStringLiteral("G11OC");
    if (DecCompContient(codeClasse, "1L"))
        remplacement = QStringLiteral("G11OB");
    if (DecCompContient(codeClasse, "2L"))
        remplacement = QStringLiteral("G12");
    if (DecCompContient(codeClasse, "2BIS"))
        remplacement = QStringLiteral("G13");
    // Empty means no replacement, and the callers then keep what they read for the pupil's own
    // code.
    return remplacement;
}

// The program's own codes before 2016: first year, then second year.
QString DecCompCodeQuioAncien(const QString &codeClasse)
{
    QString remplacement;
    // The longer codes must be tested first: "1D11S" also contains "1D11" and would otherwise come
    // out as G11OB.
    if (DecCompContient(codeClasse, "1D11S"))
        remplacement = QStringLiteral("G11OC");
    else if (DecCompContient(codeClasse, "1D11D"))
        remplacement = QStringLiteral("G11AD");
    else if (DecCompContient(codeClasse, "1D11"))
        remplacement = QStringLiteral("G11OB");
    if (DecCompContient(codeClasse, "1D12S"))
        remplacement = QStringLiteral("G13");
    else if (DecCompContient(codeClasse, "1D12D"))
        remplacement = QStringLiteral("P12");
    else if (DecCompContient(codeClasse, "1D12"))
        remplacement = QStringLiteral("G12");
    return remplacement;
}

const QString kSourceSigesComp = QStringLiteral("SIGES");
const QString kSourceQuioComp = QStringLiteral("QUIO");

} // namespace

// -------------------------------------------------------------- result page

TPageResultat ChooseResultPage(const TContextePageResultat &c)
{
    // Without a deliberation neither the year nor the class is looked at.
    if (!c.Deliberation)
        return TPageResultat::CommentaireTitulaire;
    if (c.AnneeScolaire >= 2008) {
        // "1 DQ 4 P" qualifies by its code up to 2021; from 2022 it needs level 1 or 2, or
        // Article45.
        const bool eligible =
            c.NiveauClasse == 1 || c.NiveauClasse == 2 ||
            DecCompParmi(c.CodeClasse, {"S20", "1 D2 3 SDO", "1 DQ 5 P", "1 DQ 6 TQ", "1 DQ 6 P", "1 DQ 5 TQ",
                                        "R DQ 4 P"}) ||
            (c.AnneeScolaire <= 2021 && DecCompParmi(c.CodeClasse, {"1 DQ 4 P", "1 DQ 4 TQ"})) || c.Article45;
        // The four excluded codes win over every ground of eligibility, Article45 included: "1 D4
        // 1 P" falls through to the general page.
        if (eligible && !DecCompParmi(c.CodeClasse, {"1 D4 1 P", "1 D4 2 P", "1 D4 3 P", "1 D4 3C P"}))
            return TPageResultat::Dynamique;
    }
    if (c.CodeClasse == QStringLiteral("1 D3 7B P") && c.AnneeScolaire >= 2021)
        return TPageResultat::Dynamique;
    return TPageResultat::General;
}

// ---------------------------------------------------------- fixed decisions

TBoutonsDecisionGenerale BoutonsDecisionGenerale(const TContexteDecisionGenerale &c)
{
    TBoutonsDecisionGenerale b;
    // Without a report card the model number is ignored, and every rule that depends on setA is
    // off.
    const bool setA = c.Bulletin && IsBulletinModelSetA(c.Modele);
    b.RapportCompetence = false;
    if (c.Niveau >= 6 && setA && c.Modele != 67 && c.Modele != 68) {
        if (IsThirdComplementaryGridCode(c.CodeClasse)) {
            b.RapportCompetence = true;
            b.Aob = b.Aoc = b.C3D = b.Ajourne = false;
        } else {
            b.C3D = b.Ajourne = true;
            b.Aob = false;
        }
    } else {
        b.C3D = b.RapportCompetence = false;
        b.Aob = b.Ajourne = true;
    }
    const bool depuis2017 = setA && c.AnneeScolaire >= 2017;
    if (c.Niveau == 5 && depuis2017) {
        b.Aob = false;
        b.Epreuve = true;
    } else {
        b.Aob = true;
        b.Epreuve = false;
    }
    // Assigned afresh, whatever the first block set: with a set A model, level 6 shows Aoc in 2016
    // and loses it in 2017.
    b.Aoc = !((c.Niveau == 6 || c.Niveau == 7) && depuis2017);
    // Level 6 in 2018 with a set A model other than 67 or 68 may arrive here with C3D on and Aoc
    // off; the class's model 322 turns both round and adds Epreuve.
    if (c.Niveau == 6 && depuis2017 && c.Modele322) {
        b.C3D = b.Aob = false;
        b.Epreuve = b.Aoc = true;
    } else {
        b.Aob = true;
    }
    // Says whether the button is enabled, apart from whether it is visible. It reads the class's
    // level and code, while the rules above mostly read Niveau from the study row.
    b.AobActif = !(((c.TypeEnseignement == 1 || c.TypeEnseignement == 4) && c.NiveauClasse == 5) ||
                   c.NiveauClasse == 6 || c.NiveauClasse == 7 ||
                   DecCompParmi(c.CodeClasse, {"1 D4 1 P", "1 D4 2 P", "1 D4 3 P", "1 D4 3C P"}));
    // Must follow the model 322 rule, because for these two years it brings C3D back. Epreuve and
    // Aoc stay as that rule left them.
    if ((c.Niveau == 6 || c.Niveau == 7) && (c.AnneeScolaire == 2019 || c.AnneeScolaire == 2020)) {
        b.C3D = true;
        b.Aob = false;
    }
    // C3D and Aob are never shown together, so this has to come after the last rule that sets
    // either.
    if (b.C3D)
        b.Aob = false;
    // The postponement belongs to the first session only.
    if (c.Session != 1)
        b.Ajourne = false;
    return b;
}

int CodeBoutonFixe(int typeResultat)
{
    switch (typeResultat) {
    case DecisionAOA:
    case DecisionAOB:
    case DecisionAjournement:
    case DecisionAOC:
    case DecisionC3D:
    case DecisionEpreuve:
    case DecisionRapportCompetence:
        return typeResultat;
    default:
        return 0;
    }
}

// At most one panel shows: a ticked AOB gives RestrictionConseil in 2015 and PanneauAOB in 2016,
// and an unticked one gives neither.
TPanneauxAOB PanneauxAOB(bool aobCoche, int anneeScolaire)
{
    TPanneauxAOB p;
    p.RestrictionConseil = aobCoche && anneeScolaire < 2016;
    p.PanneauAOB = aobCoche && anneeScolaire >= 2016;
    return p;
}

bool SousReserveCompetencePermise(int typeResultat)
{
    return typeResultat == DecisionAOA || typeResultat == DecisionAOB || typeResultat == DecisionAOC;
}

// ------------------------------------------------------- dynamic decisions

QList<int> TDecisionsDynamiques::Liste() const
{
    // Ascending order matters, as the rank in this list decides where a button goes. Bits 1 and 3
    // give the list 1, 3.
    QList<int> liste;
    for (int t = 0; t <= DecisionMax; ++t)
        if (Types & DecCompBit(t))
            liste.append(t);
    return liste;
}

TPlaceDecision PlaceDecisionDynamique(int rang, int hauteurBouton)
{
    TPlaceDecision p;
    // Ranks count from 0. Rank 5 with a button height of 25 is the second of the second column:
    // top 32 * 1 + 5 = 37, left 208 + 5 = 213.
    p.Haut = (hauteurBouton + 7) * (rang % 4) + 5;
    p.Gauche = (rang / 4) * kLargeurDecisionDynamique + 5;
    return p;
}

TDecisionsDynamiques DecisionsDynamiques(const TContexteDecisionsDynamiques &c,
                                         const TAttestations &attestations)
{
    TDecisionsDynamiques d;
    // The C.E.B. result helps choose the decisions, so while it is unknown Types stays 0 and the
    // caller shows the invitation instead.
    if (DecisionsParEleve(c.NiveauClasse, c.TypeEnseignement) && c.ResultatCEB < 0) {
        d.DemandeCEB = true;
        return d;
    }
    const QString &code = c.CodeClasse;
    if (IsCodeDifferencie(code))
        d.Types = attestations.GetTypesResultatAge(code, AgeDecision(c.Naissance, c.AnneeScolaire),
                                                   TypeCertificatDecision(c.ResultatCEB));
    else
        d.Types = attestations.GetTypesResultat(code);
    // The replacement's types take the place of those just read, even those chosen by age. This
    // must precede the postponement, whose bit would otherwise be lost.
    if (c.SourceDonnees == kSourceSigesComp)
        if (const QString remplacement = DecCompCodeSiges(code); !remplacement.isEmpty())
            d.Types = attestations.GetTypesResultat(remplacement);
    // Tested on the pupil's own code, not on the SIGES replacement.
    if (c.Session == 1 &&
        !DecCompParmi(code, {"G11AD", "P12", "P13", "G11OB", "1 D1 1C", "1 D1 1D", "1 D1 2D", "1 D1 2DS",
                             "1 DQ 4 P", "1 DQ 4 TQ", "1 DQ 5 P", "1 DQ 5 TQ", "R DQ 4 P"}))
        d.Types |= DecCompBit(DecisionAjournement);
    // Keeps bits 0 to DecisionMax. Were DecisionMax 31, DecCompBit would return 0 and the unsigned
    // subtraction would wrap to all ones, still a correct mask.
    d.Types &= DecCompBit(DecisionMax + 1) - 1;
    return d;
}

bool DecisionDynamiqueActive(const TAttestations &attestations, const QString &codeClasse, int type,
                             int session)
{
    return type == DecisionAjournement || attestations.Existe(codeClasse, type, session);
}

TAttestationLines AttestationsCompetence(const TContexteDecisionsDynamiques &c,
                                         const TAttestations &attestations, int type)
{
    if (type == 0 || type == DecisionAjournement)
        return {};
    // The lookup uses the code from CodeClasseDecision, but both replacements below search the
    // class code as it was given.
    const QString code =
        CodeClasseDecision(c.CodeClasse, c.NiveauClasse, c.TypeEnseignement, c.SourceDonnees);
    TAttestationLines liste =
        IsCodeDifferencie(code)
            ? attestations.ListeAnnexesAge(code, type, AgeDecision(c.Naissance, c.AnneeScolaire),
                                           TypeCertificatDecision(c.ResultatCEB))
            : attestations.ListeAnnexes(code, type);
    if (c.SourceDonnees == kSourceSigesComp)
        if (const QString remplacement = DecCompCodeSiges(c.CodeClasse); !remplacement.isEmpty())
            liste = attestations.ListeAnnexes(remplacement, type);
    // Depends on Annee, the current school year, not on the displayed one: with Annee at 2020, a
    // 2014 card does not use the old codes.
    if (c.SourceDonnees == kSourceQuioComp && c.Annee < 2016)
        if (const QString remplacement = DecCompCodeQuioAncien(c.CodeClasse); !remplacement.isEmpty())
            liste = attestations.ListeAnnexes(remplacement, type);
    return liste;
}

// ---------------------------------------------------------- forms-sections

int OctetFormesSections(const QList<bool> &coches)
{
    return BitsFormesSectionsCoches(coches);
}

QList<bool> CochesFormesSections(int octet)
{
    QList<bool> coches(NombreFormesSections, false);
    // Form-sections count from 1 and the list from 0: bits 1 and 3 tick entries 0 and 2. A number
    // outside 1 to NombreFormesSections would index outside the list.
    for (int k : FormesSectionsDesBits(octet))
        coches[k - 1] = true;
    return coches;
}

// -------------------------------------------------------------- texts

QString RestrictionsText(const tEtudeEleve &etude, bool uneParLigne)
{
    return TexteRestrictions(etude, uneParLigne);
}

QString OrientationsText(const tEtudeEleve &etude, bool uneParLigne)
{
    return TexteOrientations(etude, uneParLigne);
}

QString TexteAgeEleve(int age, int niveau, const QString &sexe, TDateTime naissance)
{
    QString texte = QString::number(age) + QStringLiteral(" ans");
    // Any sex other than "F", even an empty one, takes the masculine form. From level 3 the birth
    // date is not used.
    if (niveau <= 2)
        texte += (sexe == QStringLiteral("F") ? QStringLiteral(" (née le ") : QStringLiteral(" (né le ")) +
                 FormatDateShort(naissance) + QLatin1Char(')');
    return texte;
}

// -------------------------------------------------------------- internships

int ValeurStageNon(int stocke)
{
    // Acts as a toggle: 0 or 1 becomes 2, and a second "Non" brings 2 back to 0.
    return stocke == 2 ? 0 : 2;
}
