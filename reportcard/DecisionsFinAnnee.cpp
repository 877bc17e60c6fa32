/*
 * Works out what the end-of-year decision screens and pages need: texts of restrictions and
 * orientations, the decisions allowed for a class, their attestations, the report template and the
 * qualification texts. Form-sections travel as numbers from 1, or as a mask where number n is bit
 * n. Decisions use a mask too, where decision n is bit n, bit 0 included. DecisionsPermises and
 * AttestationsDecision both start from CodeClasseDecision and may then switch to the older code
 * given by CodeRemplacementDecision. In the template choice, later rules overwrite earlier ones,
 * so their order is their priority.
 */
#include "reportcard/DecisionsFinAnnee.h"

#include "core/ConstantLists.h"
#include "core/GridCodes.h"
#include "core/base/DateRoutines.h"
#include "internships/Class_Diplomes.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/evaluation/TypesDecision.h"
#include "model/school/QUIOCLASSE.h"

#include <QSettings>

namespace {
const QString kDecSepLigne = QStringLiteral("\r\n");
const QString kDecSepVirgule = QStringLiteral(", ");

// Gives the text with the form-section's name after it in brackets, as in "X (name)".
QString DecTexteFormeSection(const TRestriction &r)
{
    return r.Texte + QStringLiteral(" (") + NomFormeSection(r.FormeSection) + QLatin1Char(')');
}

// The single-line form leaves no ", " at the end.
QString DecFinUneLigne(QString texte, bool multiligne)
{
    // Each item was added with ", " behind it, so the last comma is the second character from the
    // end. It becomes a space and trimmed() removes both: "A, B, " gives "A, B". The size test
    // keeps the index valid for an empty text. The multi-line form keeps its final line break.
    if (!multiligne && texte.size() > 1 && texte[texte.size() - 2] == QLatin1Char(',')) {
        texte[texte.size() - 2] = QLatin1Char(' ');
        texte = texte.trimmed();
    }
    return texte;
}

void DecCopieTableau(const QString (&textes)[5], const int (&formes)[5], TRestriction (&cible)[5])
{
    for (int i = 0; i < 5; ++i) {
        // The range is tested before the cast to one byte, because a cast alone would turn 257
        // into 1, a valid form-section. An out-of-range code becomes 0 and its text is kept.
        cible[i].Texte = textes[i];
        cible[i].FormeSection = formes[i] >= 0 && formes[i] <= NombreFormesSections
                                    ? static_cast<std::uint8_t>(formes[i])
                                    : std::uint8_t{0};
    }
}

quint32 DecBit(int n)
{
    // Shifting a 32-bit value by a negative count or by 32 or more is undefined in C++, so such
    // numbers give an empty mask.
    return n >= 0 && n < 32 ? (quint32{1} << n) : 0;
}

// Compares whole codes, case and spaces included. DecContient below accepts the part anywhere in
// the code.
bool DecCodeParmi(const QString &code, std::initializer_list<const char *> codes)
{
    for (const char *c : codes)
        if (code == QLatin1String(c))
            return true;
    return false;
}

bool DecContient(const QString &code, const char *partie)
{
    return code.contains(QLatin1String(partie));
}

const QString kSourceSiges = QStringLiteral("SIGES");
const QString kSourceQuio = QStringLiteral("QUIO");
} // namespace

// ------------------------------------------------------------ forms-sections

QString NomFormeSection(int formeSection)
{
    // Number 0 gives an empty name, even though the list has an entry at that index. The list's
    // own size is tested as well, so a list shorter than expected is never read past its end.
    return formeSection >= 1 && formeSection <= NombreFormesSections && formeSection < FormesSections.size()
               ? FormesSections[formeSection]
               : QString();
}

// Bit 0 is never set, as the numbers start at 1: form-sections 1 and 3 give 2 + 8 = 10. Numbers
// out of range are ignored and duplicates change nothing.
int BitsFormesSections(const QList<int> &formesSections)
{
    int bits = 0;
    for (int i : formesSections)
        if (i >= 1 && i <= NombreFormesSections)
            bits |= 1 << i;
    return bits;
}

// The reverse of BitsFormesSections. The result is in ascending order whatever order the mask was
// built from, and bits outside the range are dropped.
QList<int> FormesSectionsDesBits(int bits)
{
    QList<int> liste;
    for (int i = 1; i <= NombreFormesSections; ++i)
        if (bits & (1 << i))
            liste.append(i);
    return liste;
}

int BitsFormesSectionsCoches(const QList<bool> &coches)
{
    int bits = 0;
    // The boxes count from 0 and the form-sections from 1, hence the shift by k + 1: boxes 0 and 2
    // ticked give 10, the same mask as form-sections 1 and 3. Extra boxes are ignored.
    for (int k = 0; k < coches.size() && k < NombreFormesSections; ++k)
        if (coches[k])
            bits |= 1 << (k + 1);
    return bits;
}

QString TexteFormesSections(int bits)
{
    QStringList noms;
    for (int i : FormesSectionsDesBits(bits))
        noms.append(NomFormeSection(i));
    return noms.join(kDecSepVirgule);
}

// Names the form-sections whose bit is missing, so an empty mask gives the full list.
QString TexteFormesSectionsExclues(int bits)
{
    QStringList noms;
    for (int i = 1; i <= NombreFormesSections; ++i)
        if (!(bits & (1 << i)))
            noms.append(NomFormeSection(i));
    return noms.join(kDecSepVirgule);
}

// --------------------------------------------- restrictions and orientations

QString TexteRestrictions(const TRestriction (&restrictions)[5], bool multiligne)
{
    const QString &sep = multiligne ? kDecSepLigne : kDecSepVirgule;
    QString texte;
    for (const TRestriction &r : restrictions) {
        // A restriction on a whole form-section shows the name alone, since repeating "Toutes" in
        // front would add nothing. Other entries need a form-section: with code 0 they are left
        // out even if they have a text.
        if (r.Texte == QLatin1String("Toutes"))
            texte += NomFormeSection(r.FormeSection) + sep;
        else if (r.FormeSection != 0)
            texte += DecTexteFormeSection(r) + sep;
    }
    return DecFinUneLigne(texte, multiligne);
}

QString TexteOrientations(const TRestriction (&orientations)[5], bool multiligne)
{
    const QString &sep = multiligne ? kDecSepLigne : kDecSepVirgule;
    QString texte;
    // Orientations have no "Toutes" case: such a text would be shown like any other, with the name
    // in brackets.
    for (const TRestriction &o : orientations)
        if (o.FormeSection != 0)
            texte += DecTexteFormeSection(o) + sep;
    return DecFinUneLigne(texte, multiligne);
}

QString TexteRestrictions(const tEtudeEleve &etude, bool multiligne)
{
    TRestriction restrictions[5];
    TRestriction orientations[5];
    // Both tables are loaded together, and only the one asked for is used.
    ChargeRestrictions(etude, restrictions, orientations);
    return TexteRestrictions(restrictions, multiligne);
}

QString TexteOrientations(const tEtudeEleve &etude, bool multiligne)
{
    TRestriction restrictions[5];
    TRestriction orientations[5];
    ChargeRestrictions(etude, restrictions, orientations);
    return TexteOrientations(orientations, multiligne);
}

// The study record keeps texts and form-sections in separate arrays. Entry i of each is paired
// here, and all five targets are overwritten, so the caller need not clear them.
void ChargeRestrictions(const tEtudeEleve &etude, TRestriction (&restrictions)[5],
                        TRestriction (&orientations)[5])
{
    DecCopieTableau(etude.RESTRICTION_N, etude.RESTRICTION_N_FORMESECTION, restrictions);
    DecCopieTableau(etude.CONSEIL_N, etude.CONSEIL_N_FORMESECTION, orientations);
}

// ------------------------------------------------------------ decision buttons

QList<int> TDecBoutons::Liste() const
{
    QList<int> liste;
    // Tests the bits from 0 up to DecisionMax, so the list comes out in ascending order.
    for (int j = 0; j <= DecisionMax; ++j)
        if (Codes & DecBit(j))
            liste.append(j);
    return liste;
}

// In these classes DecisionsPermises needs the pupil's CEB result before it can offer a decision.
bool DecisionsParEleve(int niveauClasse, int typeEnseignement)
{
    return (niveauClasse == 1 || niveauClasse == 2) && (typeEnseignement == 8 || typeEnseignement == 9);
}

QString CodeClasseDecision(const QString &codeClasse, int niveauClasse, int typeEnseignement,
                           const QString &sourceDonnees)
{
    // The code is replaced only when both conditions hold: the data comes from neither Siel
    // source, and the code is not an ordinary grid code. It is then rebuilt from the level and the
    // teaching type alone.
    if (sourceDonnees != QStringLiteral("Siel (spécialisé)") &&
        sourceDonnees != QStringLiteral("Siel (ordinaire)") && !IsOrdinaryGridCode(codeClasse))
        return StudyYearToGridCode(niveauClasse, typeEnseignement);
    return codeClasse;
}

bool IsCodeDifferencie(const QString &codeClasse)
{
    return DecCodeParmi(codeClasse, {"1 D1 1D", "1 D1 2D", "1 D1 2DS"});
}

int AgeDecision(TDateTime naissance, int anneeScolaire)
{
    // The age is taken at 31 December of the calendar year after anneeScolaire: for 2023, that is
    // 31 December 2024.
    return YearsBetween(naissance, TDateTime::EncodeDate(anneeScolaire + 1, 12, 31));
}

int TypeCertificatDecision(int resultatCEB)
{
    // A result obtained after analysis counts like a plain one. Any other result, a negative one
    // included, gives 0.
    return resultatCEB == ResultatObtenu || resultatCEB == ResultatObtenuApresAnalyse ? CertificatCEB : 0;
}

QString CodeRemplacementDecision(const QString &codeClasse, const QString &sourceDonnees, int annee)
{
    QString remplacement;
    // The four tests are independent, so the last match wins. A code that matches none leaves the
    // value already chosen untouched, which lets this run after the other rules.
    const auto ancienneSuite = [&] {
        if (DecContient(codeClasse, "1BIS"))
            remplacement = QStringLiteral("G11OC");
        if (DecContient(codeClasse, "1L"))
            remplacement = QStringLiteral("G11OB");
        if (DecContient(codeClasse, "2L"))
            remplacement = QStringLiteral("G12");
        if (DecContient(codeClasse, "2BIS"))
            remplacement = QStringLiteral("G13");
    };
    if (sourceDonnees == kSourceSiges)
        ancienneSuite();
    if (sourceDonnees == kSourceQuio && annee < 2016) {
        // The longer parts must be tested first: "1D11S" also contains "1D11", and the reverse
        // order would give it "G11OB" instead of "G11OC". The "1D12" group below follows the same
        // rule.
        if (DecContient(codeClasse, "1D11S"))
            remplacement = QStringLiteral("G11OC");
        else if (DecContient(codeClasse, "1D11D"))
            remplacement = QStringLiteral("G11AD");
        else if (DecContient(codeClasse, "1D11"))
            remplacement = QStringLiteral("G11OB");
        if (DecContient(codeClasse, "1D12S"))
            remplacement = QStringLiteral("G13");
        else if (DecContient(codeClasse, "1D12D"))
            remplacement = QStringLiteral("P12");
        else if (DecContient(codeClasse, "1D12"))
            remplacement = QStringLiteral("G12");
    }
    // Before 2016 the older rules apply to each source, and a match here replaces what the block
    // above chose.
    if (annee < 2016)
        ancienneSuite();
    return remplacement;
}

TDecBoutons DecisionsPermises(const TDecContexteBoutons &c, const TAttestations &attestations)
{
    TDecBoutons b;
    b.CodeClasse = CodeClasseDecision(c.CodeClasse, c.NiveauClasse, c.TypeEnseignement, c.SourceDonnees);
    // A negative CEB result stops the work here: the caller gets the request for the result and no
    // decision is computed. Without a pupil shown, the class's decisions are worked out anyway.
    if (c.EleveAffiche && DecisionsParEleve(c.NiveauClasse, c.TypeEnseignement) && c.ResultatCEB < 0) {
        b.DemandeCEB = true;
        return b;
    }
    const QString &code = b.CodeClasse;
    // These codes depend on the pupil's age and certificate, not on the class alone.
    if (IsCodeDifferencie(code))
        b.Codes = attestations.GetTypesResultatAge(code, AgeDecision(c.Naissance, c.AnneeScolaire),
                                                   TypeCertificatDecision(c.ResultatCEB));
    else
        b.Codes = attestations.GetTypesResultat(code);
    // The replacement is looked for from the code as received, not from the converted one. When
    // there is one, its decisions take the place of those found above and are not added to them.
    if (const QString remplacement = CodeRemplacementDecision(c.CodeClasse, c.SourceDonnees, c.Annee);
        !remplacement.isEmpty())
        b.Codes = attestations.GetTypesResultat(remplacement);
    // Outside the listed codes, the first session offers adjournment in addition to what the
    // attestations give.
    if (c.Session == 1 && !DecCodeParmi(code, {"G11AD", "P12", "P13", "G11OB", "1 D1 1C", "1 D1 1D",
                                               "1 D1 2D", "1 D1 2DS", "1 DQ 5 P", "1 DQ 5 TQ", "1 DQ C2D P",
                                               "1 DQ C2D T", "1 D3 DFP 7", "R D3 DFP 7"}))
        b.Codes |= DecBit(DecisionAjournement);
    // Must follow the addition above: "R DQ 5 P" is not in that list, so in session 1 its bit is
    // set there and taken away here from 2023 on.
    if ((DecCodeParmi(code, {"R DQ 5 P", "R DQ 5 TQ"}) && c.AnneeScolaire > 2022) || DecContient(code, "DFP"))
        b.Codes &= ~DecBit(DecisionAjournement);
    // Only 0..30 are decisions.
    b.Codes &= DecBit(DecisionMax + 1) - 1;
    return b;
}

bool DecisionActive(const TAttestations &attestations, const QString &codeClasse, int decision, int session)
{
    // Adjournment is accepted without a lookup. Any other decision must exist for the class code
    // and the session.
    return decision == DecisionAjournement || attestations.Existe(codeClasse, decision, session);
}

TAttestationLines AttestationsDecision(const TDecContexteBoutons &c, const TAttestations &attestations,
                                       int decision)
{
    // No decision and adjournment both come without an attestation, so the tables are not
    // searched.
    if (decision == 0 || decision == DecisionAjournement)
        return {};
    const QString code =
        CodeClasseDecision(c.CodeClasse, c.NiveauClasse, c.TypeEnseignement, c.SourceDonnees);
    TAttestationLines liste =
        IsCodeDifferencie(code)
            ? attestations.ListeAnnexesAge(code, decision, AgeDecision(c.Naissance, c.AnneeScolaire),
                                           TypeCertificatDecision(c.ResultatCEB))
            : attestations.ListeAnnexes(code, decision);
    // The replacement's list takes the place of the first one, even when it is empty.
    if (c.SourceDonnees == kSourceSiges || (c.SourceDonnees == kSourceQuio && c.Annee < 2016))
        if (const QString remplacement = CodeRemplacementDecision(c.CodeClasse, c.SourceDonnees, c.Annee);
            !remplacement.isEmpty())
            liste = attestations.ListeAnnexes(remplacement, decision);
    return liste;
}

// ----------------------------------------------------- decision page template

QString EcoleDecisionArticle45()
{
    // The value comes from the application's settings and is empty when the key is absent, which
    // turns the exception in NomReportDecision off.
    return QSettings().value(QStringLiteral("Deploiement/EcoleDecisionArticle45")).toString().trimmed();
}

// Each test may overwrite the name set before it, so the general rules by level come first and the
// rules by exact class code last. Moving a test changes which template wins. Level 5 with teaching
// type 5 starts at "Decision5eQualifiante", becomes "Decision5ePEQ" with ModelePEQ, then
// "DecisionArticle45" if Article45 is set too.
QString NomReportDecision(const TDecEntreeModele &e, const QString &fase)
{
    const int n = e.Niveau;
    const int t = e.TypeEnseignement;
    const QString &code = e.CodeClasse;
    QString nom;
    if ((n == 1 || n == 2) && t == 6)
        nom = QStringLiteral("Decision1DegreCommun");
    if (n == 2 && t == 7)
        nom = QStringLiteral("Decision2Complementaire");
    if (((n == 1 || n == 2) && t == 8) || (n == 2 && t == 9))
        nom = QStringLiteral("Decision1DegreDifferencie");
    if (n == 3 && t == 8)
        nom = QStringLiteral("Decision3SDO");
    // Level 3 of teaching type 8 is left out here because it has its own template just above.
    if ((n == 3 && t != 8) || n == 4)
        nom = QStringLiteral("Decision2eDegre");
    // Level 7 takes this template for each teaching type, while levels 5 and 6 take it only for
    // types 1 and 4.
    if (((n == 5 || n == 6) && (t == 1 || t == 4)) || n == 7)
        nom = QStringLiteral("Decision3eDegre");
    if (n == 5 && t != 1 && t != 4)
        nom = QStringLiteral("Decision5eQualifiante");
    if (n == 6 && t != 1 && t != 4)
        nom = QStringLiteral("Decision6eQualifianteAvecQualif");
    if (n == 5 && e.ModelePEQ)
        nom = QStringLiteral("Decision5ePEQ");
    if (n == 7 && e.ModelePEQ)
        nom = QStringLiteral("Decision7ePEQ");
    if (n == 6 && e.ModelePEQ)
        nom = QStringLiteral("Decision6ePEQ");
    // Placed after the PEQ test for level 7, so ModeleCommun wins when both flags are set.
    if (n == 7 && e.ModeleCommun)
        nom = QStringLiteral("Decision7eQualifianteAvecQualif");
    if (n >= 3 && n <= 6 && t == 5 && e.Article45)
        nom = QStringLiteral("DecisionArticle45");
    if (n == 5 && t == 5 && !e.Article45 && !e.ModelePEQ)
        nom = QStringLiteral("Decision5eQualifiante");
    if (n == 6 && t == 5 && !e.Article45 && !e.ModelePEQ)
        nom = QStringLiteral("Decision6eQualifianteAvecQualif");
    // This depends on the class code alone, whatever the level, the teaching type and the
    // Article45 flag.
    const bool article45 = DecCodeParmi(code, {"R D2 P 45", "R D3 P 45"});
    if (article45)
        nom = QStringLiteral("DecisionArticle45");
    if (article45) {
        const QString ecole = EcoleDecisionArticle45();
        // One school can be configured to keep the second-degree page for these codes. The test
        // for an empty setting matters: without it, a school with a blank number would match an
        // absent setting.
        if (!ecole.isEmpty() && ecole == fase.trimmed())
            nom = QStringLiteral("Decision2eDegre");
    }
    const int a = e.AnneeScolaire;
    // From here on the exact codes decide, some only from a given school year. For an earlier year
    // the name found by level stays in place.
    if (a >= 2022 && DecCodeParmi(code, {"1 DQ 4 P", "1 DQ 4 TQ", "R DQ 4 P"}))
        nom = QStringLiteral("Decision4eCPU");
    if (a >= 2022 && DecCodeParmi(code, {"1 DQ 4C P", "1 DQ 4C TQ", "R DQ 4C P", "R DQ 4C TQ"}))
        nom = QStringLiteral("Decision4ePEQCompl");
    if (a >= 2023 && DecCodeParmi(code, {"R DQ 5 P", "R DQ 5 TQ"}))
        nom = QStringLiteral("Decision5ePEQ");
    // In 2024 only the "1 DQ 6" codes change template, and from 2025 only the "R DQ 6" codes do.
    if ((a >= 2025 && DecCodeParmi(code, {"R DQ 6 P", "R DQ 6 TQ"})) ||
        (a == 2024 && DecCodeParmi(code, {"1 DQ 6 P", "1 DQ 6 TQ"})))
        nom = QStringLiteral("Decision6ePEQ");
    if (DecCodeParmi(code, {"1 D3 3C P", "1 D3 3C TQ", "R D3 3 C P"}))
        nom = QStringLiteral("DecisionC3DCPU");
    if (code == QLatin1String("1 DQ C2D P") || DecContient(code, "1 DQ C2D T"))
        nom = QStringLiteral("DecisionC2DCPU");
    if (DecCodeParmi(code, {"1 D3 DFP 7", "R D3 DFP 7"}))
        nom = QStringLiteral("Decision7eDFPC");
    if (DecCodeParmi(code, {"1 DQ DFP 6", "R DQ DFP 6"}))
        nom = QStringLiteral("Decision6eDFPC");
    // Reached when no rule applied, for example level 1 with teaching type 7 and a code in none of
    // the lists.
    if (nom.isEmpty())
        nom = QStringLiteral("Bul6");
    return nom;
}

QString GetReportDecision(const TDecEntreeModele &entree, const QString &fase,
                          const std::function<bool(const QString &)> &existe)
{
    const QString nom = NomReportDecision(entree, fase);
    // An empty result means that the template does not exist or that no test function was given,
    // so callers must handle it before opening a report.
    return existe && existe(nom) ? nom : QString();
}

// ------------------------------------------------------ qualification texts

TDecTextesQualification TexteQualificationsCertificat(const TDiplome &diplome,
                                                      const QStringList &profilsOfferts,
                                                      const QString &libelleGrille,
                                                      const QString &libelleOption)
{
    TDecTextesQualification textes;
    // At most one of the two texts is filled: Qualifications for a certificate obtained, Profils
    // for one not obtained. For other certificates or results, both stay empty.
    if (diplome.TYPE_CERTIFICAT != CertificatQualification)
        return textes;
    if (diplome.TYPE_RESULTAT == ResultatObtenu) {
        QStringList noms;
        for (const QString &nom : diplome.NOM_CQ)
            if (!nom.isEmpty())
                noms.append(nom);
        // The names written on the diploma come first. Without them, a single profile offered must
        // be the one obtained. With several, nothing tells which one it was, so the option's label
        // is used, and the grid's label serves when no profile is offered.
        if (!noms.isEmpty())
            textes.Qualifications = noms.join(QStringLiteral("; "));
        else if (profilsOfferts.isEmpty())
            textes.Qualifications = libelleGrille;
        else if (profilsOfferts.size() == 1)
            textes.Qualifications = profilsOfferts.first();
        else
            textes.Qualifications = libelleOption;
    } else if (diplome.TYPE_RESULTAT == ResultatPasObtenu) {
        // For a failure, all the profiles offered are listed, because none was obtained.
        textes.Profils = profilsOfferts.isEmpty() ? libelleGrille : profilsOfferts.join(QStringLiteral("; "));
    }
    return textes;
}

TDecTextesQualification TexteQualificationsCertificat(TEcole &ecole, TEleve &eleve, const TDiplome &diplome)
{
    // The same conditions as in the version above, tested early so that the pupil's study and the
    // school's lists are not read for nothing.
    if (diplome.TYPE_CERTIFICAT != CertificatQualification ||
        (diplome.TYPE_RESULTAT != ResultatObtenu && diplome.TYPE_RESULTAT != ResultatPasObtenu))
        return {};
    const tEtudeEleve etude = eleve.GetEtude();
    const QString option = eleve.GetCodeOptionGroupe();
    QStringList profils;
    TListeUAA *uaa = ecole.GetListeUAA();
    // Without a UAA list the profiles stay empty, so a diploma with no names of its own falls back
    // on the grid's label.
    if (uaa)
        uaa->ListeProfils(option, etude.TYPE_ENSEIGNEMENT, etude.NIVEAU, eleve.AnneeScolaire,
                          etude.CLASSE_CODE, profils);
    // The option's label needs the same list, so it is empty without one. That does no harm, as it
    // is used only when several profiles were found.
    return TexteQualificationsCertificat(diplome, profils, eleve.GetLibelleOfficielGrille(),
                                         uaa ? uaa->GetLibelleOption(option) : QString());
}
