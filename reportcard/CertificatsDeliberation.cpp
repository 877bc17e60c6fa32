/*
 * Prints the year-end papers of a school's pupils, orientation certificates and decision pages,
 * and holds the rules of the certificate button panel. Both prints send the pupils through one
 * shared walk; its callback filters by session, picks a template name, fills a record and the
 * report variables, and adds a report to the run. Templates come from a holder, and one without
 * pages is replaced by a plain layout built here as JSON. The run owns the reports with their data
 * and can join them into one composite. Small text functions turn class codes, form-and-section
 * numbers and dates into printed phrases.
 */
#include "reportcard/CertificatsDeliberation.h"

#include "core/BulletinModelFamilies.h"
#include "core/GlobalRecords.h"
#include "core/GridCodes.h"
#include "core/base/ComputerFacts.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "documents/ReportFields.h"
#include "internships/Class_Attestations.h"
#include "internships/Class_Diplomes.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/TemplateJson.h"
#include "reportcard/AnnexesDecision.h"
#include "reportcard/DecisionsFinAnnee.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString kCrLfCertificats = QStringLiteral("\r\n");

// The label is a UTF-8 literal and must be decoded as such, as LibelleResultatCertificat does, or
// the accents are lost.
struct TResultatCertificat
{
    const char *libelle;
    QColor couleur;
};

const QColor kVertCertificat(0, 128, 0);
const QColor kOrangeCertificat(255, 128, 0);
const QColor kGrisCertificat(128, 128, 128);
const QColor kRougeCertificat(255, 0, 0);

// The result number is the row index. Row 0 also serves numbers out of range, so 0, -1 and 18 give
// an empty label in black. A new result goes at the end of the table, and the limit of 17 must
// then grow here and in the button loop of LignesCertificats.
const TResultatCertificat &ResultatCertificat(int r)
{
    static const TResultatCertificat table[] = {
        {"", Qt::black},
        {"Obtenu", kVertCertificat},
        {"AOB", kOrangeCertificat},
        {"Ajourné", kGrisCertificat},
        {"Pas obtenu", kRougeCertificat},
        {"2C", kVertCertificat},
        {"1S", kOrangeCertificat},
        {"2S", kOrangeCertificat},
        {"1C", kVertCertificat},
        {"2DIF", kVertCertificat},
        {"3FS", kOrangeCertificat},
        {"CE1D", kVertCertificat},
        {"2DIFC", kOrangeCertificat},
        {"C3D", kOrangeCertificat},
        {"2C PIA", kVertCertificat},
        {"3SDO", kOrangeCertificat},
        {"CEFA", kOrangeCertificat},
        {"Obtenu ap. analyse", kVertCertificat},
    };
    return table[r >= 1 && r <= 17 ? r : 0];
}

// Appends `item` unless the text already holds it as a whole item.
void AjouteItemUnique(QStringList &items, const QString &item)
{
    if (!items.contains(item))
        items << item;
}

// Walks the five restriction slots; a slot whose form-and-section number is 0 is skipped even when
// it carries a text. The callback chooses what is written, and equal items are kept once: numbers
// 4 and 6 asked for their section give a single "qualification".
QString TexteRestrictionsPar(const tEtudeEleve &etude, const std::function<QString(int, const QString &)> &item)
{
    QStringList items;
    for (int i = 0; i < 5; ++i) {
        const int fs = etude.RESTRICTION_N_FORMESECTION[i];
        if (fs == 0)
            continue;
        AjouteItemUnique(items, item(fs, etude.RESTRICTION_N[i]));
    }
    return items.join(QStringLiteral(", "));
}

QString AnneeTexte(int annee)
{
    return QString::number(annee);
}

// The pupil's class takes precedence over his study record, which serves when he has no class.
// TypeEnseignementClasse follows the same rule, so level and type come from the same source.
int NiveauClasse(const TEleve &eleve, const tEtudeEleve &etude)
{
    return eleve.Classe ? eleve.Classe->Niveau : etude.NIVEAU;
}

int TypeEnseignementClasse(const TEleve &eleve, const tEtudeEleve &etude)
{
    return eleve.Classe ? eleve.Classe->TypeEnseignement : etude.TYPE_ENSEIGNEMENT;
}

// Works from the study record alone, not from the class. ImprimeCertificats takes an empty answer
// as a year of training that has not been defined, and then leaves the pupil out.
QString FormationAnnee45(const tEtudeEleve &etude)
{
    TEtudeAlternance a;
    a.FlgArticle45 = etude.FlgArticle45 ? 1 : 0;
    a.ClasseCode = etude.CLASSE_CODE;
    a.GrilleCode = etude.GRILLE_CODE;
    a.CefaAnneeDegre = etude.CEFA_ANNEE_DEGRE;
    return StudyYearWordsForPupil(etude.NIVEAU, etude.TYPE_ENSEIGNEMENT, &a);
}

// Gives 0 when the pupil has no card, the card has no model or reading it raises Exception; other
// exception types pass through. The caller decides whether the card read here is released.
int ModeleEleve(TEleve &eleve)
{
    try {
        if (TBulletinEleve *b = eleve.GetBulletin())
            if (TModeleBulletin *m = b->GetModeleBulletin())
                return m->Id;
    } catch (const Exception &) {
        // No card: no model family.
    }
    return 0;
}

// Variables of the pupil shared by both documents.
void AjouteIdentiteEleve(TEleve &eleve, QStringList &v)
{
    SetReportField(v, QStringLiteral("NomEleve"), eleve.NOM);
    SetReportField(v, QStringLiteral("PrenomEleve"), eleve.PRENOM);
    SetReportField(v, QStringLiteral("LieuNaissance"), eleve.GetLieuNaissance());
    SetReportField(v, QStringLiteral("DateNaissance"), DateLongueCertificat(eleve.NAISSANCE_DATE));
    SetReportField(v, QStringLiteral("Sexe"), eleve.GetInfo().SEXE_TYPE);
}

// The year is the school's, or the global one without a school; 2024 gives "2024" and "2025".
// ImprimeCertificats calls this before it writes the site's address under the same field names, so
// the order of the two matters.
void AjouteEcole(const TContexteCertificats &c, QStringList &v)
{
    const int y = c.Ecole ? c.Ecole->AnneeScolaire : GlobalParams.ANNEE;
    SetReportField(v, QStringLiteral("NomEcoleOfficiel"), GlobalParams.NOM_OFFIC);
    SetReportField(v, QStringLiteral("AdresseEcole"), GlobalParams.ADRS_ECOLE);
    SetReportField(v, QStringLiteral("CodePostalEcole"), GlobalParams.CP_ECOLE);
    SetReportField(v, QStringLiteral("CommuneEcole"), GlobalParams.LOCA_ECOLE);
    SetReportField(v, QStringLiteral("NomDirection"), GlobalParams.DIR_NOM);
    SetReportField(v, QStringLiteral("PrenomDirection"), GlobalParams.DIR_PRENOM);
    SetReportField(v, QStringLiteral("AnneeScolaire"), AnneeTexte(y));
    SetReportField(v, QStringLiteral("AnneeScolaire2"), AnneeTexte(y + 1));
    SetReportField(v, QStringLiteral("DateJour"), DateLongueDeuxChiffres(c.Aujourdhui));
}

// After 2022 the end is fixed at 10 July of the following year, so 2024 gives 10 July 2025. Up to
// 2022 it is the school's own end date, or 30 June when there is no school.
TDateTime FinAnneeBulletin(const TContexteCertificats &c)
{
    const int y = c.Ecole ? c.Ecole->AnneeScolaire : GlobalParams.ANNEE;
    if (y > 2022)
        return TDateTime::EncodeDate(y + 1, 7, 10);
    return c.Ecole ? c.Ecole->GetDateFinAnnee() : TDateTime::EncodeDate(y + 1, 6, 30);
}

// Number fs is held in bit fs, so bit 0 is not used. A value of 18 has bits 1 and 4 set: asked for
// the authorised ones it names 1 and 4, otherwise 2, 3, 5 and 6. A value of 0 makes the second
// form name all six.
QString FormesSectionsNoms(int bits, bool autorisees)
{
    QStringList noms;
    for (int fs = 1; fs <= 6; ++fs)
        if (((bits & (1 << fs)) != 0) == autorisees)
            noms << NomFormeSection(fs);
    return noms.join(QStringLiteral(", "));
}

// Closes the progress window when a refusal interrupts the walk.
struct TFinProgressionCertificats
{
    // Held by reference, so the context must outlive the walk.
    const TContexteCertificats &c;
    int n;
    bool fini = false;
    // Runs on normal exit and when an exception leaves the walk. It sends the last position only
    // if the loop did not finish; with a single pupil that position, 0 of 0, has already been
    // sent. A callback that throws here would end the program, since destructors do not let
    // exceptions out.
    ~TFinProgressionCertificats()
    {
        if (!fini && c.Progression && n > 1)
            c.Progression(n - 1, n - 1, QString());
    }
};

// The prints walk the chosen pupils alike; imprime tells whether it printed one.
int ParcourtElevesCertificats(TContexteCertificats &c, const QList<TEleve *> &eleves,
                              const std::function<bool(TEleve *, const tEtudeEleve &)> &imprime)
{
    // Counts the pupils for whom the callback returned true. A null entry moves the progress on
    // with an empty name, but is neither passed to the callback nor counted.
    int ajoutes = 0;
    const int n = int(eleves.size());
    TFinProgressionCertificats fin{c, n};
    for (int i = 0; i < n; ++i) {
        TEleve *eleve = eleves.at(i);
        if (c.Progression)
            c.Progression(i, n - 1, eleve ? eleve->GetNomPrenom() : QString());
        if (eleve && imprime(eleve, eleve->GetEtude()))
            ++ajoutes;
    }
    // Reached only when no exception left the loop, which keeps the destructor from sending the
    // last position a second time.
    fin.fini = true;
    return ajoutes;
}

// ----------------------------------------------------- generic layouts

constexpr double kAnnexeMarge = 36;
// 595 less two margins of 36 leaves 523 for each text, and the signature picture, 150 wide and set
// to the right, starts at 373.
constexpr double kAnnexeLargeur = 595 - 2 * kAnnexeMarge;

// The vertical position counts from the top of the band that holds the text, which is why the
// three bands of ModeleGenerique each start again at 0.
QJsonObject AnnexeMemo(const QString &nom, const QString &texte, double y, double hauteur, double taille = 10,
                       bool gras = false, const QString &alignement = QStringLiteral("left"))
{
    return TJsonMemo(texte, 0, y, kAnnexeLargeur, hauteur)
        .Name(nom)
        .Font(taille, gras, QStringLiteral("Liberation Sans"))
        .Align(alignement)
        .Stretch(true);
}

// A band followed by the child band of that name.
QJsonObject AnnexeBande(const QString &type, const QString &nom, const QString &dataset, double hauteur,
                        const QJsonArray &vues, const QString &enfant = QString())
{
    QJsonObject b = JsonBand(type, nom, dataset, hauteur, vues);
    if (!enfant.isEmpty())
        b.insert(QStringLiteral("child"), enfant);
    return b;
}

// Lays out three bands chained by name: EnTete names Corps, and Corps names Signatures, so a
// renamed band must be changed in both places. The names in square brackets are fields and must
// match those the two print functions set; the caller's lines become the rows of the middle band.
QByteArray ModeleGenerique(const QString &nom, const QString &titre, const QList<QPair<QString, QString>> &lignes,
                           bool signature)
{
    QJsonArray entete;
    entete.append(AnnexeMemo(QStringLiteral("Ecole"), QStringLiteral("[NomEcoleOfficiel]"), 0, 16, 12, true));
    entete.append(AnnexeMemo(QStringLiteral("Adresse"),
                             QStringLiteral("[AdresseEcole] - [CodePostalEcole] [CommuneEcole]"), 16, 14));
    entete.append(AnnexeMemo(QStringLiteral("Titre"), titre, 40, 20, 14, true, QStringLiteral("center")));
    entete.append(AnnexeMemo(QStringLiteral("Annee"), QStringLiteral("Année scolaire [AnneeScolaire]-[AnneeScolaire2]"),
                             62, 14, 10, false, QStringLiteral("center")));
    QJsonArray corps;
    // Rows are 16 high and 18 apart. The eight lines of either layout bring y to 144, and the band
    // is made 148 high.
    double y = 0;
    for (const auto &l : lignes) {
        corps.append(AnnexeMemo(l.first, l.second, y, 16));
        y += 18;
    }
    QJsonArray pied;
    pied.append(AnnexeMemo(QStringLiteral("Signature"),
                           QStringLiteral("[CommuneEcole], le [DateSignature]   La direction : [PrenomDirection] "
                                          "[NomDirection]"),
                           0, 16));
    // The hook in ImprimeDecisionsFinAnnee finds this picture by its name, so a rename would leave
    // the space empty. It ends at 70, within the band's height of 80.
    if (signature)
        pied.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("picture")},
                                {QStringLiteral("name"), QStringLiteral("MySignature")},
                                {QStringLiteral("x"), kAnnexeLargeur - 150},
                                {QStringLiteral("y"), 20},
                                {QStringLiteral("width"), 150},
                                {QStringLiteral("height"), 50}});
    const QJsonArray bandes{
        AnnexeBande(QStringLiteral("masterData"), QStringLiteral("EnTete"), QStringLiteral("frMasterDataSet"),
                    84, entete, QStringLiteral("Corps")),
        AnnexeBande(QStringLiteral("child"), QStringLiteral("Corps"), QString(), y + 4, corps,
                    QStringLiteral("Signatures")),
        AnnexeBande(QStringLiteral("child"), QStringLiteral("Signatures"), QString(), 80, pied),
    };
    return JsonA4Template(nom, titre, bandes, false, kAnnexeMarge);
}

// The year-end decision pages are the holder's group of that name; every
// other template is an annex.
bool PageDecision(const TModelesAnnexes &stock, const QString &nom)
{
    return stock.NomsDuGroupe(TFrmAnnexes::GroupeDecisions).contains(nom);
}

QByteArray ModeleGeneriqueDe(const TModelesAnnexes &stock, const QString &nom)
{
    return PageDecision(stock, nom) ? ModeleDecisionGenerique(nom) : ModeleAnnexeGenerique(nom);
}

// The template of a holder's name, as the engine reads it; empty when none.
QByteArray ModeleDuStock(const TModelesAnnexes &stock, const QString &nom)
{
    const TReportTemplate *t = stock.FindReport(nom);
    if (!t)
        return {};
    // The holder can know a name without having pages for it; the pupil is then printed on the
    // generic layout. Only an unknown name gives an empty result.
    if (t->pages.isEmpty())
        return ModeleGeneriqueDe(stock, nom);
    return WriteReportTemplate(*t);
}

} // namespace

// ---------------------------------------------------------------- panel

QString NomTypeCertificatPanneau(int type)
{
    // The names cover exactly the types LignesCertificats can offer: 4 to 7, 9 and 10. A type
    // added there needs its name here, or its text stays empty.
    switch (type) {
    case 4: return QStringLiteral("certificat de qualification");
    case 5: return QStringLiteral("certificat de gestion");
    case 6: return QStringLiteral("attestation de comp. compl.");
    case 7: return QStringLiteral("C.E.B.");
    case 9: return QStringLiteral("attestation de comp. prof. 2e degré");
    case 10: return QStringLiteral("certif. qualification spécifique");
    default: return {};
    }
}

QString LibelleResultatCertificat(int resultat)
{
    return QString::fromUtf8(ResultatCertificat(resultat).libelle);
}

QColor CouleurResultatCertificat(int resultat)
{
    return ResultatCertificat(resultat).couleur;
}

// Works out the rows of the panel: first which certificate types the pupil may have, then, for
// each row, which result buttons exist, are checked, enabled or visible. It changes nothing; the
// diplomas and the permitted results are asked through the callbacks of the context.
QList<TLigneCertificat> LignesCertificats(const TContextePanneauCertificats &c)
{
    QList<TLigneCertificat> lignes;
    if (c.TypesPermis == 0)
        return lignes;
    const bool cefa = c.TypeEnseignement == 5;
    for (int t = 1; t <= 10; ++t) {
        // Type t is held in bit t, so a mask of 144 permits types 4 and 7.
        if (!(c.TypesPermis & (1u << t)))
            continue;
        // Types 1 to 3 and 8 give no row even when the mask permits them, and 9 and 10 need
        // Article45.
        const bool offert = (t >= 4 && t <= 7) || ((t == 9 || t == 10) && c.Article45);
        if (!offert)
            continue;
        // Under teaching type 5, Article45 swaps the offer. With every type permitted, a pupil
        // with Article45 gets rows 6, 7, 9 and 10, and one without it gets 4, 5 and 6.
        if (t == 7 && cefa && !c.Article45)
            continue;
        if ((t == 4 || t == 5) && cefa && c.Article45)
            continue;
        TLigneCertificat ligne;
        ligne.Type = t;
        // Without the callback, or without a diploma of this type, d is null and no button is
        // checked.
        const TDiplome *d = c.Diplome ? c.Diplome(t) : nullptr;
        // Three cases disable result 3, whose button stays in the row: the second session, level 7
        // with a model of set B, and type 4 at level 6 from the school year 2025 on.
        const bool ajourneInactif = c.Session == 2 || (c.Niveau == 7 && IsBulletinModelSetB(c.Modele)) ||
                                    (t == 4 && c.Niveau == 6 && c.AnneeScolaire >= 2025);
        // In the second session, a result other than 3 obtained in the first one is final for the
        // panel: with result 1, button 1 is visible and the others are hidden.
        const bool seulResultat = c.Session == 2 && d && d->TYPE_SESSION == 1 && d->TYPE_RESULTAT != 3;
        for (int r = 1; r <= 17; ++r) {
            // Without this callback no result is permitted, and the row is still added, with no
            // buttons.
            if (!c.ResultatPermis || !c.ResultatPermis(t, r))
                continue;
            TBoutonCertificat b;
            b.Resultat = r;
            b.Coche = d && d->TYPE_RESULTAT == r;
            b.Actif = !(r == 3 && ajourneInactif);
            // The short circuit protects the pointer: d is read only when seulResultat holds, and
            // that already requires a diploma.
            b.Visible = !seulResultat || d->TYPE_RESULTAT == r;
            ligne.Boutons << b;
        }
        lignes << ligne;
    }
    return lignes;
}

// ---------------------------------------------------------------- texts

QString NomFormeCertificat(int fs)
{
    // One number carries both form and section, so forms repeat: 2 is "technique" in transition
    // and 4 is "technique" in qualification. NomSectionCertificat reads the other half of the same
    // number.
    switch (fs) {
    case 1: return QStringLiteral("général");
    case 2: case 4: return QStringLiteral("technique");
    case 3: case 5: return QStringLiteral("artistique");
    case 6: return QStringLiteral("professionnel");
    default: return {};
    }
}

QString NomSectionCertificat(int fs)
{
    if (fs >= 1 && fs <= 3)
        return QStringLiteral("transition");
    if (fs >= 4 && fs <= 6)
        return QStringLiteral("qualification");
    return {};
}

// Prints the stored text of each restriction; here the number only tells whether the slot is used.
QString TexteRestrictionsRetenues(const tEtudeEleve &etude)
{
    return TexteRestrictionsPar(etude, [](int, const QString &texte) { return texte; });
}

// Prints sections instead of texts. Restrictions 1, 2 and 5 give "transition, qualification",
// because the second "transition" is dropped as a duplicate.
QString TexteRestrictionsSections(const tEtudeEleve &etude)
{
    return TexteRestrictionsPar(etude, [](int fs, const QString &) { return NomSectionCertificat(fs); });
}

QString TexteRestrictionsFormes(const tEtudeEleve &etude)
{
    return TexteRestrictionsPar(etude, [](int fs, const QString &) { return NomFormeCertificat(fs); });
}

// The first test that matches wins, so the order counts. A class "G11OC" of level 1 and type 7
// prints the complementary year, because its code is tested before the pair 1 and 7; "G13" stands
// before the pair 2 and 7 in the same way. When nothing matches, the result is one space and not
// an empty text.
QString ClasseOfficielle(const QString &code, int niveau, int type)
{
    if (code == QLatin1String("G12") || (niveau == 2 && type == 6))
        return QStringLiteral("la deuxième année commune");
    if (code == QLatin1String("G11OC"))
        return QStringLiteral("l'année complémentaire organisée à l'issue de la première année");
    if (niveau == 1 && type == 7)
        return QStringLiteral("l'année supplémentaire organisée à l'issue de la première année");
    if (code == QLatin1String("G13"))
        return QStringLiteral("l'année complémentaire organisée à l'issue de la deuxième année");
    if (niveau == 2 && type == 7)
        return QStringLiteral("l'année supplémentaire organisée à l'issue du premier degré");
    if (code == QLatin1String("S20") || (niveau == 3 && type == 8))
        return QStringLiteral("la troisième année de différenciation et d'orientation");
    return QStringLiteral(" ");
}

// Looks at the class code alone, unlike ClasseOfficielle, and compares it exactly, spaces
// included. A phrase has one or two codes; the null in the second place is skipped by the test on
// c. An unknown code gives one space.
QString ClasseOfficielle2(const QString &code)
{
    static const struct
    {
        const char *codes[2];
        const char *phrase;
    } table[] = {
        {{"G11OB", "1 D1 1C"}, "la première année commune"},
        {{"G12", "1 D1 2C"}, "la deuxième année commune"},
        {{"G11AD", "1 D1 1D"}, "la première année différenciée"},
        {{"P12", "1 D1 2D"}, "la deuxième année différenciée"},
        {{"G11OC", nullptr}, "l'année complémentaire organisée à l'issue de la première année"},
        {{"G13", nullptr}, "l'année complémentaire organisée à l'issue de la deuxième année"},
        {{"1 D1 2S", nullptr}, "l'année supplémentaire organisée à l'issue de la deuxième année"},
        {{"2DS", "1 D1 2DS"}, "l'année différenciée supplémentaire"},
        {{"3SDO", "1 D2 3 SDO"}, "la troisième année de différenciation et d'orientation"},
    };
    for (const auto &l : table)
        for (const char *c : l.codes)
            if (c && code == QLatin1String(c))
                return QString::fromUtf8(l.phrase);
    return QStringLiteral(" ");
}

QString DateLongueCertificat(TDateTime date)
{
    return FormatDateLong(date);
}

// Puts a 0 before the long date when the day is below 10: the 5th gets it and the 15th does not.
// An empty date text stays empty and does not become "0".
QString DateLongueDeuxChiffres(TDateTime date)
{
    const QString texte = FormatDateLong(date);
    if (texte.isEmpty() || date.Day() >= 10)
        return texte;
    return QLatin1Char('0') + texte;
}

// ---------------------------------------------------------------- annex

QString CodeAnnexeDecision(const TEntreeAnnexe &e)
{
    // The rules are applied in layers and a later one overwrites an earlier one: level, then class
    // code, then teaching type 5, then the year lists. At level 4 with teaching type 5, result 2
    // first gives "OB" and ends as "Cefa2". An empty code sends ImprimeCertificats to the pupil's
    // attestation record for the annex number.
    QString code;
    const int d = e.TypeResultat;
    if (e.Niveau >= 3 && e.Niveau <= 7) {
        if (d == 1 || d == 23)
            code = QStringLiteral("OA");
        else if (d == 2)
            code = QStringLiteral("OB");
        else if (d == 4)
            code = QStringLiteral("OC");
        else if (d == 13)
            code = QStringLiteral("39");
    }
    const QString &cc = e.ClasseCode;
    if (cc == QLatin1String("1 D4 1 P") || cc == QLatin1String("1 D4 2 P") || cc == QLatin1String("1 D4 3 P")) {
        if (d == 1)
            code = QStringLiteral("45");
        else if (d == 4)
            code = QStringLiteral("OC");
    } else if (cc == QLatin1String("1 D4 3C P")) {
        if (d == 1)
            code = QStringLiteral("47");
        else if (d == 4)
            code = QStringLiteral("OC");
    }
    // Only results 1, 2 and 4 are replaced here. Result 13 keeps "39" and result 23 keeps "OA"
    // from the level rule.
    if (e.TypeEnseignement == 5 && e.Niveau >= 3 && e.Niveau <= 7) {
        if (d == 1)
            code = QStringLiteral("OACEFA");
        else if (d == 2)
            code = QStringLiteral("Cefa2");
        else if (d == 4)
            code = QStringLiteral("OCCEFA");
    }
    static const QStringList avant2022 = {QStringLiteral("1 DQ 4 P"), QStringLiteral("1 DQ 4 TQ"),
                                          QStringLiteral("1 DQ C2D T"), QStringLiteral("1 DQ C2D P"),
                                          QStringLiteral("R DQ 4 P")};
    static const QStringList apres2022 = {QStringLiteral("1 DQ 5 P"), QStringLiteral("1 DQ 5 TQ"),
                                          QStringLiteral("1 DQ 6 P"), QStringLiteral("1 DQ 6 TQ"),
                                          QStringLiteral("1 D3 7 TQ")};
    // The lists withdraw a code already chosen. "1 DQ 5 P" loses its code from 2023 on and "1 DQ 4
    // P" up to 2021; for the school year 2022 neither comparison holds and the code stays.
    if ((e.AnneeScolaire < 2022 && avant2022.contains(cc)) || (e.AnneeScolaire > 2022 && apres2022.contains(cc)))
        code.clear();
    return code;
}

// Composes the enrolment sentence of a free pupil and the end date of his attestation. A pupil who
// left before the last school day gets his leaving date in both.
TTextesLibre TextesEleveLibre(const TPresenceLibre &p)
{
    TTextesLibre t;
    const QDate dernier = p.DernierJour.ToDate();
    const QDate aujourdhui = p.Aujourdhui.ToDate();
    TDateTime finPresence = p.DernierJour;
    // During the current year, before 20 June, the attestation ends today. With a last day of 30
    // June 2025 and today 3 March 2025, a pupil still enrolled gets 30 June in the sentence and 3
    // March as DateFinAttestation.
    if (p.AnneeCourante && aujourdhui < QDate(dernier.year(), 6, 20))
        finPresence = p.Aujourdhui;
    const QString debut = QStringLiteral("-         d'élève régulièrement inscrit, du ") +
                          DateLongueCertificat(p.DateLibre) + QStringLiteral(" au ");
    const bool sorti = !p.DateSortie.IsZero();
    if (sorti && p.DateSortie.ToDate() < dernier) {
        t.TexteEleveLibre = debut + DateLongueCertificat(p.DateSortie);
        t.DateFinAttestation = DateLongueCertificat(p.DateSortie);
    } else if (!sorti) {
        t.TexteEleveLibre = debut + DateLongueCertificat(p.DernierJour);
        t.DateFinAttestation = DateLongueCertificat(finPresence);
    } else if (!p.AnneeCourante) {
        t.TexteEleveLibre = debut + DateLongueCertificat(p.DernierJour);
        t.DateFinAttestation = DateLongueCertificat(p.DernierJour);
    }
    return t;
}

// ---------------------------------------------------------------- documents

TDocumentsDeliberation::TDocumentsDeliberation() = default;
TDocumentsDeliberation::~TDocumentsDeliberation() = default;

// The tree is copied to the heap and the report receives a pointer to that copy, so the caller may
// drop its own tree but later changes to it are not printed. Report and tree stay together in one
// document. The returned reference holds until Vide or the end of the run.
TNewRapport &TDocumentsDeliberation::Ajoute(const QString &nomModele, const QString &titre,
                                            const QByteArray &modele, const TReportDataTree &arbre)
{
    auto doc = std::make_unique<TDocument>();
    doc->Arbre = std::make_unique<TReportDataTree>(arbre);
    doc->Rapport = std::make_unique<TNewRapport>(nomModele, modele, doc->Arbre.get());
    doc->Rapport->Report().SetTitle(titre);
    m_documents.push_back(std::move(doc));
    return *m_documents.back()->Rapport;
}

// Builds a new composite at each call and destroys the previous one, so a reference from an
// earlier call must not be used any more. It points to the reports of this object, in the order
// they were added; reports added later need another call.
TCompositeReport &TDocumentsDeliberation::Composite()
{
    m_composite = std::make_unique<TCompositeReport>(QStringLiteral("Délibérations"));
    for (const auto &d : m_documents)
        m_composite->Add(&d->Rapport->Report());
    return *m_composite;
}

void TDocumentsDeliberation::Vide()
{
    // The composite goes first because it points to reports that the next statement destroys.
    m_composite.reset();
    m_documents.clear();
}

// Adds one certificate to the run for each pupil who passes the tests, and returns how many were
// added. The annex comes from the decision code, else from the attestation record, else from the
// requested filter. A missing year of training or grid label warns through Avertit, if set, and
// skips that pupil while the walk goes on.
int ImprimeCertificats(TContexteCertificats &c, const QList<TEleve *> &eleves, const QString &filtre,
                       int attestationId, bool toutesSessions, TDocumentsDeliberation &run)
{
    if (!c.Ecole)
        return 0;
    TEcole &ecole = *c.Ecole;
    const int y = ecole.AnneeScolaire;
    std::unique_ptr<TModelesAnnexes> stock;
    // The school year picks the holder, and both kinds are used through their common base. The
    // holder must live through the walk, whose callback searches it for each pupil.
    if (y > 2022)
        stock = std::make_unique<TFrmAnnexes2023>();
    else
        stock = std::make_unique<TFrmAnnexes>();
    TAttestations *attestations = ecole.GetAttestations();
    const TDateTime dernierJour = ecole.GetDateFinAnnee();
    const TDateTime finBulletin = FinAnneeBulletin(c);
    return ParcourtElevesCertificats(c, eleves, [&](TEleve *eleve, const tEtudeEleve &etude) {
        // A pupil with a free date and no decision yet is accepted whatever the session, because
        // his RESULTAT of 0 would not match session 1 or 2.
        const bool libreSansDecision = etude.FlgDateLibre && !etude.DATE_LIBRE.IsZero() && etude.RESULTAT == 0;
        if (etude.RESULTAT != c.Session && !toutesSessions && !libreSansDecision)
            return false;

        TEntreeAnnexe entree;
        // The annex code is chosen with the level of the study record, whereas the phrases printed
        // further down take the level of the class when there is one.
        entree.Niveau = etude.NIVEAU;
        entree.ClasseCode = etude.CLASSE_CODE;
        entree.TypeResultat = etude.TYPE_RESULTAT;
        entree.TypeEnseignement = TypeEnseignementClasse(*eleve, etude);
        entree.AnneeScolaire = y;
        QString code = CodeAnnexeDecision(entree);
        const TAttestation *attestation = nullptr;
        // The record is looked up only when the rules gave no code, so a code takes precedence
        // over the pupil's attestation.
        if (code.isEmpty() && attestations)
            attestation = attestations->FindById(etude.ATTESTATION_ID);
        TTextesLibre libre;
        if (libreSansDecision) {
            // This replaces any code found above and leads to the template "ALibre".
            code = QStringLiteral("Libre");
            TPresenceLibre p;
            p.DateLibre = etude.DATE_LIBRE;
            p.DateSortie = eleve->FlgSortie || !eleve->DATE_SORTIE.IsZero() ? eleve->DATE_SORTIE : TDateTime();
            p.DernierJour = dernierJour;
            p.AnneeCourante = y == GlobalParams.ANNEE;
            p.Aujourdhui = c.Aujourdhui;
            libre = TextesEleveLibre(p);
        }
        // Last resort for a pupil with neither code nor record: the annex the user asked for. An
        // attestationId below 1 takes the filter itself as the code; otherwise the record of that
        // id supplies the annex number.
        if (code.isEmpty() && !attestation && !filtre.isEmpty()) {
            if (attestationId < 1)
                code = filtre;
            else if (attestations)
                attestation = attestations->FindById(attestationId);
        }
        if (code.isEmpty() && !attestation)
            return false;
        const QString numeroAnnexe = attestation ? attestation->NUMERO_ANNEXE.trimmed() : QString();
        // The holder's names start with "A": code "OB" gives "AOB", and without a code the trimmed
        // annex number follows the letter.
        const QString nomModele = QLatin1Char('A') + (code.isEmpty() ? numeroAnnexe : code);
        // With a filter, the pupil is kept if it equals his code or the annex number of his
        // record; an empty filter keeps everyone. The test stands before the warnings, so pupils
        // of other annexes cause none.
        if (!filtre.isEmpty() && filtre != code && (!attestation || filtre != numeroAnnexe))
            return false;

        const QString classeLibelle = eleve->Classe ? eleve->Classe->GetLibelle() : etude.CLASSE_CODE;
        if (etude.FlgArticle45 && FormationAnnee45(etude).isEmpty()) {
            if (c.Avertit)
                c.Avertit(QStringLiteral("L'année de formation dans le degré n'est pas définie pour l'élève ") +
                          eleve->GetNomPrenom() + QStringLiteral(" : Classe ") + classeLibelle + kCrLfCertificats +
                          QStringLiteral("Veuillez définir cette année dans la fiche signalétique de l'élève."));
            return false;
        }
        const QString libelleGrille = eleve->GetLibelleOfficielGrille();
        // Above level 2 the certificate prints this label as OrientationEtude, so a blank one
        // stops the pupil. Levels 1 and 2 pass without it.
        if (etude.NIVEAU > 2 && libelleGrille.trimmed().isEmpty()) {
            if (c.Avertit)
                c.Avertit(QStringLiteral("Le libellé officiel de la grille n'est pas défini pour l'élève ") +
                          eleve->GetNomPrenom() + QStringLiteral(" : Classe ") + classeLibelle + kCrLfCertificats +
                          QStringLiteral("Veuillez définir ce libellé dans Gestion des Codes Grille."));
            return false;
        }
        // An empty template means the holder does not know the name; the pupil is then skipped
        // without a warning.
        const QByteArray modele = ModeleDuStock(*stock, nomModele);
        if (modele.isEmpty())
            return false;

        const int niveau = NiveauClasse(*eleve, etude);
        const int type = TypeEnseignementClasse(*eleve, etude);
        TReportDataNode noeud;
        QStringList &v = noeud.Values;
        SetReportField(v, QStringLiteral("Eleve"), eleve->NOM.toUpper());
        AjouteIdentiteEleve(*eleve, v);
        SetReportField(v, QStringLiteral("DateInscription"), DateLongueCertificat(etude.INSCRIPTION_DATE));
        // DateLibre is the day before the stored date, as the value counts in days: 15 October
        // prints as 14 October. DateLibreReelle keeps the date itself, and neither field is set
        // without a free date.
        if (!etude.DATE_LIBRE.IsZero()) {
            SetReportField(v, QStringLiteral("DateLibre"),
                           DateLongueCertificat(TDateTime(etude.DATE_LIBRE.Value() - 1)));
            SetReportField(v, QStringLiteral("DateLibreReelle"), DateLongueCertificat(etude.DATE_LIBRE));
        }
        SetReportField(v, QStringLiteral("TexteEleveLibre"), libre.TexteEleveLibre);
        SetReportField(v, QStringLiteral("DateFinAttestation"), libre.DateFinAttestation);
        SetReportField(v, QStringLiteral("TypeEnseignement"), QString::number(type));
        SetReportField(v, QStringLiteral("SousReserve"), etude.FLG_SOUS_RESERVE ? QStringLiteral("1")
                                                                                : QStringLiteral("0"));
        // For the first two levels the class codes of the two preceding years are given too; in
        // 2024 those of 2023 and 2022.
        if (etude.NIVEAU == 1 || etude.NIVEAU == 2) {
            SetReportField(v, QStringLiteral("CodeClassePrec"), eleve->GetCodeClasseAnnee(y - 1));
            SetReportField(v, QStringLiteral("CodeClassePrecPrec"), eleve->GetCodeClasseAnnee(y - 2));
        }
        const QString autorisees = FormesSectionsNoms(etude.FORME_SECTION_AUTORISE, true);
        SetReportField(v, QStringLiteral("FormeSectionAutor"), autorisees.isEmpty() ? QStringLiteral(" ") : autorisees);
        SetReportField(v, QStringLiteral("CodeClasse"), etude.CLASSE_CODE);
        SetReportField(v, QStringLiteral("ClasseOfficielle"), ClasseOfficielle(etude.CLASSE_CODE, niveau, type));
        SetReportField(v, QStringLiteral("ClasseOfficielle2"), ClasseOfficielle2(etude.CLASSE_CODE));
        // The phrase tied to the class code comes first. Without one, a pupil with Article45 gets
        // his year of training, which the test above has shown not to be empty, and the others get
        // the words for level and type.
        QString anneeEtude = GridCodeToYearPhrase(etude.CLASSE_CODE);
        if (anneeEtude.isEmpty())
            anneeEtude = etude.FlgArticle45 ? FormationAnnee45(etude) : StudyYearWords(niveau, type);
        SetReportField(v, QStringLiteral("AnneeEtude"), anneeEtude);
        SetReportField(v, QStringLiteral("AnneeEtude2"), StudyYearLabel(niveau, type));
        SetReportField(v, QStringLiteral("AnneeEtude3"), StudyYearLabelSeventh(niveau, type,
                                                                               FormKindFromCode(etude.CLASSE_CODE)));
        SetReportField(v, QStringLiteral("OrientationEtude"), libelleGrille);
        SetReportField(v, QStringLiteral("FormeEnseignement"), eleve->GetLibelleForme());
        SetReportField(v, QStringLiteral("FormeEnseignement2"), eleve->GetLibelleForme2());
        SetReportField(v, QStringLiteral("FormeEnseignement3"), eleve->GetLibelleForme3());
        SetReportField(v, QStringLiteral("Section"), eleve->GetLibelleSection());
        for (int k = 0; k < 5; ++k) {
            const QString s = QString::number(k + 1);
            SetReportField(v, QStringLiteral("Restriction") + s, etude.RESTRICTION_N[k]);
            SetReportField(v, QStringLiteral("Forme") + s, NomFormeCertificat(etude.RESTRICTION_N_FORMESECTION[k]));
            SetReportField(v, QStringLiteral("Section") + s,
                           NomSectionCertificat(etude.RESTRICTION_N_FORMESECTION[k]));
        }
        SetReportField(v, QStringLiteral("FormeSectionConseil"), TexteOrientations(etude, false));
        // The card is read only for levels 6 and 7 of types 2, 3 and 5. It is released at once,
        // unless it belongs to the pupil on display.
        if ((niveau == 6 || niveau == 7) && (type == 2 || type == 3 || type == 5)) {
            SetReportField(v, QStringLiteral("IsC3D"),
                           IsBulletinModelSetA(ModeleEleve(*eleve)) ? QStringLiteral("1") : QStringLiteral("0"));
            if (eleve != c.EleveAffiche)
                eleve->ReleaseBulletins();
        }

        TReportDataTree arbre;
        QStringList &r = arbre.Variables;
        // The general school fields come first, so that the site's values below can take their
        // place under the same names.
        AjouteEcole(c, r);
        // A CEFA class prints its site's school and the cooperating school.
        const TImplantation *site = type == 5 && eleve->Classe ? eleve->Classe->GetImplantation() : nullptr;
        // Each block depends on its own label: a site with an empty seat label keeps the general
        // address and can still print a cooperating school.
        if (site && !site->LIBELLE_ECOLE_SIEGE.isEmpty()) {
            SetReportField(r, QStringLiteral("NomEcoleOfficiel"), site->LIBELLE_ECOLE_SIEGE);
            SetReportField(r, QStringLiteral("AdresseEcole"), site->ADRESSE_SIEGE);
            SetReportField(r, QStringLiteral("CodePostalEcole"), site->CODE_POSTAL_SIEGE);
            SetReportField(r, QStringLiteral("CommuneEcole"), site->LOCALITE_SIEGE);
        }
        if (site && !site->LIBELLE_ECOLE_COOPERANT.isEmpty()) {
            SetReportField(r, QStringLiteral("NomEcoleCooperante"), site->LIBELLE_ECOLE_COOPERANT);
            SetReportField(r, QStringLiteral("AdresseEcoleCooperante"), site->ADRESSE_EC);
            SetReportField(r, QStringLiteral("CodePostalEcoleCooperante"), site->CODE_POSTAL_EC);
            SetReportField(r, QStringLiteral("CommuneEcoleCooperante"), site->LOCALITE_EC);
        }
        SetReportField(r, QStringLiteral("AnneeScolaireFull"), AnneeTexte(y) + QStringLiteral(" - ") + AnneeTexte(y + 1));
        SetReportField(r, QStringLiteral("SexeDir"), QStringLiteral("1"));
        SetReportField(r, QStringLiteral("DateDebutAnnee"), DateLongueDeuxChiffres(ecole.GetDateDebutAnnee()));
        // The two end dates can differ: for 2024 this one is 10 July 2025, while DateFinAnneeCefa
        // is 30 June 2025.
        SetReportField(r, QStringLiteral("DateFinAnnee"), DateLongueCertificat(finBulletin));
        SetReportField(r, QStringLiteral("DateFinAnneeCefa"), DateLongueCertificat(TDateTime::EncodeDate(y + 1, 6, 30)));
        const TDateTime juin = TDateTime::EncodeDate(y + 1, 6, 30);
        const TDateTime septembre = TDateTime::EncodeDate(y + 1, 9, 15);
        if (c.SignatureVisible) {
            // The pupil's own certificate date comes before the date chosen for the whole print.
            const TDateTime d = !etude.DATE_CERTIFICAT.IsZero() ? etude.DATE_CERTIFICAT : c.DateSignature;
            SetReportField(r, QStringLiteral("DateSignature"), DateLongueCertificat(d));
            // The choice below looks at the date chosen for the print, not at the pupil's. For
            // 2024, a chosen 10 July 2025 becomes 30 June 2025 and a chosen 15 September stays;
            // with another date, the CEFA field repeats DateSignature.
            TDateTime cefa = d;
            if (c.DateSignature.ToDate() == finBulletin.ToDate())
                cefa = juin;
            else if (c.DateSignature.ToDate() == septembre.ToDate())
                cefa = septembre;
            SetReportField(r, QStringLiteral("DateSignatureCefa"), DateLongueCertificat(cefa));
        } else if (c.Session == 1) {
            SetReportField(r, QStringLiteral("DateSignature"), DateLongueDeuxChiffres(finBulletin));
            SetReportField(r, QStringLiteral("DateSignatureCefa"), DateLongueDeuxChiffres(juin));
        } else if (c.Session == 2) {
            const QString texte = QStringLiteral("15 septembre ") + AnneeTexte(y + 1);
            SetReportField(r, QStringLiteral("DateSignature"), texte);
            SetReportField(r, QStringLiteral("DateSignatureCefa"), texte);
        } else {
            // Other session values: the pupil's certificate date if he has one, else the end of
            // the year.
            const TDateTime d = !etude.DATE_CERTIFICAT.IsZero() ? etude.DATE_CERTIFICAT : finBulletin;
            SetReportField(r, QStringLiteral("DateSignature"), DateLongueCertificat(d));
            SetReportField(r, QStringLiteral("DateSignatureCefa"), DateLongueCertificat(juin));
        }
        // Replaces the DateFinAnnee set above for a pupil who has left, so it must stay after that
        // line.
        if (!eleve->DATE_SORTIE.IsZero() && eleve->FlgSortie)
            SetReportField(r, QStringLiteral("DateFinAnnee"), DateLongueCertificat(eleve->DATE_SORTIE));
        SetReportField(r, QStringLiteral("Debug"), c.Debug ? QStringLiteral("1") : QString());
        SetReportField(r, QStringLiteral("VersionQUIO"), QStringLiteral("QUIO ") + GetProgramVersion());
        // Node and variables must be complete by now, because Ajoute copies the tree.
        arbre.AddNode(noeud);
        run.Ajoute(nomModele, QStringLiteral("Attestations d'orientation"), modele, arbre);
        return true;
    });
}

// Adds one decision page for each pupil of the session, or of all sessions when asked, and returns
// the number added. The template name depends on class, level, teaching type and the model of the
// pupil's card, so unlike ImprimeCertificats each printed pupil needs a card.
int ImprimeDecisionsFinAnnee(TContexteCertificats &c, const QList<TEleve *> &eleves, bool toutesSessions,
                             TDocumentsDeliberation &run)
{
    if (!c.Ecole)
        return 0;
    TEcole &ecole = *c.Ecole;
    const int y = ecole.AnneeScolaire;
    // The year makes no difference here: this holder carries the group of decision pages that
    // PageDecision checks.
    TFrmAnnexes stock;
    const TDateTime finBulletin = FinAnneeBulletin(c);
    return ParcourtElevesCertificats(c, eleves, [&](TEleve *eleve, const tEtudeEleve &etude) {
        if (etude.RESULTAT != c.Session && !toutesSessions)
            return false;
        // A pupil without card is left out; a grid without model stops the
        // run with the card's refusal.
        TBulletinEleve *bulletin = nullptr;
        // Only the missing card is caught. Another exception leaves the walk, whose guard closes
        // the progress, and the pages already added stay in the run.
        try {
            bulletin = eleve->GetBulletin();
        } catch (const ENoBulletinEleve &) {
            return false;
        }
        if (!bulletin)
            return false;
        const int modele = bulletin->GetModeleBulletin() ? bulletin->GetModeleBulletin()->Id : 0;
        const int niveau = NiveauClasse(*eleve, etude);
        const int type = TypeEnseignementClasse(*eleve, etude);
        TDecEntreeModele entree;
        entree.CodeClasse = etude.CLASSE_CODE;
        entree.Niveau = niveau;
        entree.AnneeScolaire = y;
        entree.Article45 = etude.FlgArticle45;
        entree.TypeEnseignement = type;
        bool modele320 = false;
        // Outside types 2, 3 and 5 the card's model has no influence on the page; the flags keep
        // their defaults unless the class code sets them below.
        if (type == 2 || type == 3 || type == 5) {
            entree.ModelePEQ = niveau >= 4 && IsBulletinModelSetB(modele);
            entree.Modele322 = (niveau == 5 || niveau == 6) && modele == 322;
            entree.ModeleCommun = niveau == 7 && (modele == 28 || modele == 60 || modele == 307 || modele == 503);
            modele320 = niveau == 7 && modele == 320;
        }
        // These three class codes set both flags whatever the type, level or model, so the test
        // must follow the one on the models.
        if (etude.CLASSE_CODE == QLatin1String("1 D3 3C P") || etude.CLASSE_CODE == QLatin1String("1 D3 3C TQ") ||
            etude.CLASSE_CODE == QLatin1String("R D3 3 C P")) {
            modele320 = true;
            entree.Modele322 = true;
        }
        // GetReportDecision receives a test for the names the holder knows; an empty answer means
        // there is no page for this pupil, who is left out.
        const QString nomModele = GetReportDecision(entree, GlobalParams.FASE, [&stock](const QString &nom) {
            return stock.FindReport(nom) != nullptr;
        });
        if (nomModele.isEmpty())
            return false;
        const QByteArray json = ModeleDuStock(stock, nomModele);

        TReportDataNode noeud;
        QStringList &v = noeud.Values;
        AjouteIdentiteEleve(*eleve, v);
        SetReportField(v, QStringLiteral("NomClasse"), eleve->Classe ? eleve->Classe->GetLibelle() : QString());
        SetReportField(v, QStringLiteral("Niveau"), QString::number(niveau));
        SetReportField(v, QStringLiteral("TypeEnseignement"), QString::number(type));
        // The field is set only for the five codes listed, "2" for the first three and "3" for the
        // other two. Other classes of type 5 do not have it.
        if (type == 5) {
            const QString &cc = etude.CLASSE_CODE;
            if (cc == QLatin1String("R D3 7B P") || cc == QLatin1String("R D3 DFP 7") || cc == QLatin1String("R DQ 6 P"))
                SetReportField(v, QStringLiteral("TypeEnseignementCefa"), QStringLiteral("2"));
            else if (cc == QLatin1String("R D3 7 TQ") || cc == QLatin1String("R DQ 6 TQ"))
                SetReportField(v, QStringLiteral("TypeEnseignementCefa"), QStringLiteral("3"));
        }
        SetReportField(v, QStringLiteral("DateCertificat"), DateLongueCertificat(etude.DATE_CERTIFICAT));
        SetReportField(v, QStringLiteral("TypeCPU"), modele320 ? QStringLiteral("1") : QString());
        const QString autorisees = FormesSectionsNoms(etude.FORME_SECTION_AUTORISE, true);
        SetReportField(v, QStringLiteral("FormeSectionAutor"), autorisees.isEmpty() ? QStringLiteral(" ") : autorisees);
        // Without any authorised form, the opposite list would name all six, so the field is left
        // unset.
        if (!autorisees.isEmpty())
            SetReportField(v, QStringLiteral("FormeSectionNonAutor"),
                           FormesSectionsNoms(etude.FORME_SECTION_AUTORISE, false));
        if (TProfesseur *titulaire = eleve->GetTitulaire())
            SetReportField(v, QStringLiteral("Titulaire"), titulaire->GetDisplayName());
        SetReportField(v, QStringLiteral("ClasseOfficielle2"), ClasseOfficielle2(etude.CLASSE_CODE));
        SetReportField(v, QStringLiteral("Resultat"), QString::number(etude.TYPE_RESULTAT));
        SetReportField(v, QStringLiteral("RestrictOrientation"), TexteRestrictionsRetenues(etude));
        SetReportField(v, QStringLiteral("RestrictSection"), TexteRestrictionsSections(etude));
        SetReportField(v, QStringLiteral("RestrictFormeEnseignement"), TexteRestrictionsFormes(etude));
        SetReportField(v, QStringLiteral("ConseilOrientation"), TexteOrientations(etude, false));
        // The subjects are listed for result 3 and for the second session, from the first period
        // of the card. AJOURNE is tested first, so a subject with both marks appears without
        // "(différé)". Each name ends with a line break, and an empty list gives one space.
        if (etude.TYPE_RESULTAT == 3 || etude.RESULTAT == 2) {
            QString matieres;
            TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
            if (periodes && periodes->Count() > 0)
                if (TBulletinEleveMatieres *lignes = periodes->GetItem(0)->GetMatieres())
                    for (int k = 0; k < lignes->Count(); ++k) {
                        const TBulletinEleveMatiere *l = lignes->GetItem(k);
                        if (l->AJOURNE)
                            matieres += l->GetLibelleMatiere() + kCrLfCertificats;
                        else if (l->DIFFERE)
                            matieres += l->GetLibelleMatiere() + QStringLiteral(" (différé)") + kCrLfCertificats;
                    }
            SetReportField(v, QStringLiteral("MatiereAjourne"), matieres.isEmpty() ? QStringLiteral(" ") : matieres);
        }
        // A diploma counts only if it was decided in the session being printed; one from the other
        // session gives an empty text, not its old result.
        auto resultatSession = [&](int typeCertificat) -> QString {
            const TDiplome *d = eleve->FindDiplome(typeCertificat);
            return d && d->TYPE_SESSION == c.Session ? QString::number(d->TYPE_RESULTAT) : QString();
        };
        if ((niveau == 1 || niveau == 2) && (type == 8 || type == 9)) {
            SetReportField(v, QStringLiteral("CebResultat"), resultatSession(CertificatCEB));
            // The age is taken on 31 December of the year in which the school year ends. For 2024,
            // a pupil born in 2009 is 16 and gets "1", and one born in 2010 is 15 and gets "0".
            const QDate reference(y + 1, 12, 31);
            const QDate naissance = eleve->NAISSANCE_DATE.ToDate();
            int age = reference.year() - naissance.year();
            if (QDate(reference.year(), naissance.month(), naissance.day()) > reference)
                --age;
            SetReportField(v, QStringLiteral("Eleve16ans"), age > 15 ? QStringLiteral("1") : QStringLiteral("0"));
        }
        if (etude.FlgArticle45) {
            SetReportField(v, QStringLiteral("CEBResultat"), resultatSession(CertificatCEB));
            SetReportField(v, QStringLiteral("CompetProf"), resultatSession(9));
        }
        if ((niveau == 6 || niveau == 7) && type != 1) {
            // In session 1 the first field takes the result if it is 1, 3 or 4. In session 2 the
            // first field is set to "3" and the second takes the result if it is 1 or 4: a result
            // of 1 gives CQ1 "3" and CQ2 "1". Without a diploma neither field is set.
            auto codes = [&](int typeCertificat, const QString &n1, const QString &n2) {
                const TDiplome *d = eleve->FindDiplome(typeCertificat);
                if (!d)
                    return;
                const int res = d->TYPE_RESULTAT;
                if (c.Session == 1 && (res == 1 || res == 3 || res == 4))
                    SetReportField(v, n1, QString::number(res));
                if (c.Session == 2) {
                    if (res == 1 || res == 4)
                        SetReportField(v, n2, QString::number(res));
                    SetReportField(v, n1, QStringLiteral("3"));
                }
            };
            codes(CertificatQualification, QStringLiteral("CQ1"), QStringLiteral("CQ2"));
            codes(6, QStringLiteral("ACC1"), QStringLiteral("ACC2"));
            if (const TDiplome *d = eleve->FindDiplome(CertificatQualification)) {
                const TDecTextesQualification t = TexteQualificationsCertificat(ecole, *eleve, *d);
                SetReportField(v, QStringLiteral("CQObtenu"), t.Qualifications);
                SetReportField(v, QStringLiteral("CQNonObtenu"), t.Profils);
            }
        }

        TReportDataTree arbre;
        QStringList &r = arbre.Variables;
        AjouteEcole(c, r);
        SetReportField(r, QStringLiteral("SexeDir"), QStringLiteral("1"));
        SetReportField(r, QStringLiteral("Session"), QString::number(c.Session));
        const bool cefa = type == 5;
        const TDateTime juin = TDateTime::EncodeDate(y + 1, 6, 30);
        // Without a visible signature the session fixes the date; with one, the chosen date is
        // printed. The exception is type 5 in session 1: a chosen date equal to the end of the
        // year becomes 30 June. For 2024, 10 July 2025 prints as 30 June 2025.
        QString fin;
        if (!c.SignatureVisible && c.Session == 1)
            fin = DateLongueDeuxChiffres(cefa ? juin : finBulletin);
        else if (!c.SignatureVisible && c.Session == 2)
            fin = QStringLiteral("15 septembre ") + AnneeTexte(y + 1);
        else if (c.Session == 1 && cefa && c.DateSignature.ToDate() == finBulletin.ToDate())
            fin = DateLongueDeuxChiffres(juin);
        else
            fin = DateLongueCertificat(c.DateSignature);
        SetReportField(r, QStringLiteral("DateFinAnnee"), fin);
        arbre.AddNode(noeud);
        // The reference leads to the report stored in the run, so the handler set below stays with
        // it after this function returns.
        TNewRapport &rapport = run.Ajoute(nomModele, QStringLiteral("Décisions de fin d'année"), json, arbre);
        if (GlobalParams.SIGNATU_ON && GlobalParams.SIGNATURE2 && !GlobalParams.Signature.isNull()) {
            // The school's signature in every picture named "MySignature...".
            const auto precedent = rapport.Report().OnEnterRect;
            const QImage signature = GlobalParams.Signature;
            // The handler runs when the report is drawn, after this function has ended, so it
            // holds its own copies of the image and of the earlier handler. That one is called
            // first, and the signature therefore replaces whatever picture it set.
            rapport.Report().OnEnterRect = [precedent, signature](TReportView &vue) {
                if (precedent)
                    precedent(vue);
                if (vue.kind == TViewKind::Picture && vue.name.contains(QLatin1String("MySignature")))
                    vue.picture = signature;
            };
        }
        // The card is no longer needed once its texts are in the tree; the pupil on display keeps
        // his.
        if (eleve != c.EleveAffiche)
            eleve->ReleaseBulletins();
        return true;
    });
}

// ---------------------------------------------------------------- layouts

QByteArray ModeleAnnexeGenerique(const QString &nom)
{
    // The bracketed names are fields set by ImprimeCertificats, and a name changed on one side
    // must be changed on the other. The closing false leaves out the signature picture.
    return ModeleGenerique(
        nom, QStringLiteral("Attestation d'orientation"),
        {{QStringLiteral("Eleve"), QStringLiteral("Élève : [NomEleve] [PrenomEleve]")},
         {QStringLiteral("Naissance"), QStringLiteral("né(e) à [LieuNaissance] le [DateNaissance]")},
         {QStringLiteral("Classe"), QStringLiteral("a suivi [AnneeEtude] ([CodeClasse]) [ClasseOfficielle2]")},
         {QStringLiteral("Orientation"), QStringLiteral("[OrientationEtude]")},
         {QStringLiteral("Autorise"), QStringLiteral("Formes et sections autorisées : [FormeSectionAutor]")},
         {QStringLiteral("Restrictions"),
          QStringLiteral("Restrictions : [Restriction1] [Restriction2] [Restriction3] [Restriction4] [Restriction5]")},
         {QStringLiteral("Conseil"), QStringLiteral("[FormeSectionConseil]")},
         {QStringLiteral("Libre"), QStringLiteral("[TexteEleveLibre]")}},
        false);
}

// The counterpart for decision pages, fed by the fields of ImprimeDecisionsFinAnnee. The closing
// true adds the picture that its signature handler fills.
QByteArray ModeleDecisionGenerique(const QString &nom)
{
    return ModeleGenerique(
        nom, QStringLiteral("Décision de fin d'année"),
        {{QStringLiteral("Eleve"), QStringLiteral("Élève : [NomEleve] [PrenomEleve] - [NomClasse]")},
         {QStringLiteral("Naissance"), QStringLiteral("né(e) à [LieuNaissance] le [DateNaissance]")},
         {QStringLiteral("Resultat"), QStringLiteral("Décision : [Resultat] (session [Session])")},
         {QStringLiteral("Autorise"), QStringLiteral("Formes et sections autorisées : [FormeSectionAutor]")},
         {QStringLiteral("Restrictions"), QStringLiteral("[RestrictOrientation] [RestrictSection]")},
         {QStringLiteral("Conseil"), QStringLiteral("[ConseilOrientation]")},
         {QStringLiteral("Ajourne"), QStringLiteral("[MatiereAjourne]")},
         {QStringLiteral("Titulaire"), QStringLiteral("Titulaire : [Titulaire]")}},
        true);
}

// Gives each name of the holder its generic layout, replacing a template that already has pages.
void InstalleModelesAnnexes(TModelesAnnexes &modeles)
{
    for (const QString &nom : modeles.Noms()) {
        const QByteArray json = ModeleGeneriqueDe(modeles, nom);
        TReportTemplate t;
        QString erreur;
        // A layout that cannot be read leaves the holder's template for that name as it was, and
        // the loop goes on to the next.
        if (ReadReportTemplate(json, nom, t, &erreur))
            modeles.SetModele(nom, t);
    }
}
