#include "model/evaluation/ModelesBulletinsIntegres.h"

#include "core/DatabaseUpgrade.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <iterator>

namespace {

// A4 portrait less 10 mm margins, in report units.
constexpr double kGabaritMarge = 36;
constexpr double kGabaritLargeur = 756 - 2 * kGabaritMarge;
constexpr int kGabaritCours = 20;
constexpr int kGabaritPeriodes = 4;
constexpr double kGabaritColCours = 250;
constexpr double kGabaritColProfs = 170;
constexpr double kGabaritColPeriode =
    (kGabaritLargeur - kGabaritColCours - kGabaritColProfs) / kGabaritPeriodes;
const QString kGabaritPolice = QStringLiteral("Liberation Sans");

struct TGabaritTexte
{
    QString nom;
    QString texte;
    double x, y, largeur, hauteur;
    double taille = 9;
    bool gras = false;
    QString alignement = QStringLiteral("left");
    bool cadre = false;
    bool grise = false;
    bool etire = false;
};

QJsonObject GabaritMemo(const TGabaritTexte &t)
{
    QJsonObject memo{{QStringLiteral("type"), QStringLiteral("memo")},
                     {QStringLiteral("name"), t.nom},
                     {QStringLiteral("x"), t.x},
                     {QStringLiteral("y"), t.y},
                     {QStringLiteral("width"), t.largeur},
                     {QStringLiteral("height"), t.hauteur},
                     {QStringLiteral("text"), t.texte},
                     {QStringLiteral("font"), QJsonObject{{QStringLiteral("family"), kGabaritPolice},
                                                          {QStringLiteral("size"), t.taille},
                                                          {QStringLiteral("bold"), t.gras}}},
                     {QStringLiteral("align"), t.alignement},
                     {QStringLiteral("valign"), QStringLiteral("center")}};
    if (t.cadre)
        memo.insert(QStringLiteral("frame"), QJsonObject{{QStringLiteral("sides"), QStringLiteral("all")},
                                                         {QStringLiteral("width"), 1}});
    if (t.grise)
        memo.insert(QStringLiteral("fill"), QStringLiteral("#e6e6e6"));
    if (t.etire)
        memo.insert(QStringLiteral("stretch"), true);
    return memo;
}

QJsonObject GabaritBande(const QString &type, const QString &nom, double hauteur, const QJsonArray &vues,
                         const QString &quand = QString(), const QString &suite = QString())
{
    QJsonObject bande{{QStringLiteral("type"), type},
                      {QStringLiteral("name"), nom},
                      {QStringLiteral("height"), hauteur},
                      {QStringLiteral("views"), vues}};
    if (!quand.isEmpty())
        bande.insert(QStringLiteral("printWhen"), quand);
    if (!suite.isEmpty())
        bande.insert(QStringLiteral("child"), suite);
    return bande;
}

// School, title and pupil.
QJsonObject GabaritEnTete()
{
    QJsonArray vues;
    vues.append(GabaritMemo(
        {QStringLiteral("NomEcole"), QStringLiteral("[NOMECOLE]"), 0, 0, kGabaritLargeur, 20, 13, true}));
    vues.append(GabaritMemo(
        {QStringLiteral("AdresseEcole"), QStringLiteral("[AdresseEcole]"), 0, 20, kGabaritLargeur, 15}));
    vues.append(GabaritMemo({QStringLiteral("LocaliteEcole"), QStringLiteral("[CPEcole] [LocaliteEcole]"), 0,
                             35, kGabaritLargeur, 15}));
    vues.append(GabaritMemo({QStringLiteral("Titre"), QStringLiteral("Bulletin scolaire"), 0, 62,
                             kGabaritLargeur, 24, 16, true, QStringLiteral("center")}));
    vues.append(
        GabaritMemo({QStringLiteral("AnneeScolaire"), QStringLiteral("Année scolaire [ANNEESCOLAIRE]"), 0, 86,
                     kGabaritLargeur, 16, 11, false, QStringLiteral("center")}));
    vues.append(GabaritMemo(
        {QStringLiteral("Eleve"), QStringLiteral("[NOMELEVE] [PRENOMELEVE]"), 0, 112, 420, 18, 11, true}));
    vues.append(
        GabaritMemo({QStringLiteral("Naissance"), QStringLiteral("[DATENAISSANCE]"), 0, 130, 420, 15}));
    vues.append(GabaritMemo({QStringLiteral("Classe"), QStringLiteral("[CLASSE]"), 430, 112,
                             kGabaritLargeur - 430, 18, 11, true, QStringLiteral("right")}));
    vues.append(GabaritMemo({QStringLiteral("Titulaire"), QStringLiteral("[TITULAIRE]"), 430, 130,
                             kGabaritLargeur - 430, 15, 9, false, QStringLiteral("right")}));
    return GabaritBande(QStringLiteral("title"), QStringLiteral("EnTete"), 156, vues);
}

QString GabaritCours(int n)
{
    return QStringLiteral("Cours%1").arg(n);
}

// The headings of the subject table, its first subject row as child.
QJsonObject GabaritTitresCours()
{
    QJsonArray vues;
    vues.append(GabaritMemo({QStringLiteral("TitreCours"), QStringLiteral("Cours"), 0, 0, kGabaritColCours,
                             30, 9, true, QStringLiteral("left"), true, true}));
    vues.append(
        GabaritMemo({QStringLiteral("TitreProfesseurs"), QStringLiteral("Professeur(s)"), kGabaritColCours, 0,
                     kGabaritColProfs, 30, 9, true, QStringLiteral("left"), true, true}));
    for (int p = 1; p <= kGabaritPeriodes; ++p)
        vues.append(
            GabaritMemo({QStringLiteral("TitreP%1").arg(p), QStringLiteral("Période %1\n[P%1CM]").arg(p),
                         kGabaritColCours + kGabaritColProfs + (p - 1) * kGabaritColPeriode, 0,
                         kGabaritColPeriode, 30, 8, true, QStringLiteral("center"), true, true}));
    return GabaritBande(QStringLiteral("masterData"), QStringLiteral("Cours"), 30, vues, QString(),
                        GabaritCours(1));
}

// One row a subject; a subject the card does not have takes no room.
QJsonObject GabaritLigneCours(int n)
{
    QJsonArray vues;
    vues.append(GabaritMemo({QStringLiteral("MAT%1").arg(n), QStringLiteral("[MAT%1]").arg(n), 0, 0,
                             kGabaritColCours, 16, 9, false, QStringLiteral("left"), true}));
    vues.append(
        GabaritMemo({QStringLiteral("PRO%1").arg(n), QStringLiteral("[PRO%1]").arg(n), kGabaritColCours, 0,
                     kGabaritColProfs, 16, 8, false, QStringLiteral("left"), true}));
    for (int p = 1; p <= kGabaritPeriodes; ++p)
        vues.append(
            GabaritMemo({QStringLiteral("M%1P%2CM").arg(n).arg(p), QStringLiteral("[M%1P%2CM]").arg(n).arg(p),
                         kGabaritColCours + kGabaritColProfs + (p - 1) * kGabaritColPeriode, 0,
                         kGabaritColPeriode, 16, 9, false, QStringLiteral("center"), true}));
    const QString suite = n < kGabaritCours ? GabaritCours(n + 1) : QStringLiteral("Pourcentages");
    return GabaritBande(QStringLiteral("child"), GabaritCours(n), 16, vues, QStringLiteral("[MAT%1]").arg(n),
                        suite);
}

QJsonObject GabaritPourcentages()
{
    QJsonArray vues;
    QString quand;
    vues.append(
        GabaritMemo({QStringLiteral("TitrePourcentages"), QStringLiteral("Pourcentage"), 0, 0,
                     kGabaritColCours + kGabaritColProfs, 16, 9, true, QStringLiteral("left"), true, true}));
    for (int p = 1; p <= kGabaritPeriodes; ++p) {
        vues.append(GabaritMemo({QStringLiteral("POURCENTP%1").arg(p), QStringLiteral("[POURCENTP%1]").arg(p),
                                 kGabaritColCours + kGabaritColProfs + (p - 1) * kGabaritColPeriode, 0,
                                 kGabaritColPeriode, 16, 9, true, QStringLiteral("center"), true}));
        quand += QStringLiteral("[POURCENTP%1]").arg(p);
    }
    return GabaritBande(QStringLiteral("child"), QStringLiteral("Pourcentages"), 16, vues, quand,
                        QStringLiteral("Texte1"));
}

// The texts under the table, each with its caption, left out when empty.
QList<QJsonObject> GabaritTextes()
{
    const struct
    {
        const char *titre;
        const char *variable;
    } textes[] = {
        {"Remarques des professeurs", "REMMATFCP"},   {"Communication de l'école", "COMMECOLE"},
        {"Communication à la classe", "COMMCLASSE"},  {"Communication à l'élève", "COMMELEVE"},
        {"Commentaire du titulaire", "REMTITULAIRE"}, {"Décision du conseil de classe", "REUSSITE"},
    };
    QList<QJsonObject> bandes;
    const int n = static_cast<int>(std::size(textes));
    for (int i = 0; i < n; ++i) {
        const QString variable = QStringLiteral("[%1]").arg(QLatin1String(textes[i].variable));
        QJsonArray vues;
        vues.append(GabaritMemo({QStringLiteral("Titre%1").arg(QLatin1String(textes[i].variable)),
                                 QString::fromUtf8(textes[i].titre), 0, 8, kGabaritLargeur, 16, 9, true}));
        vues.append(GabaritMemo({QLatin1String(textes[i].variable), variable, 0, 24, kGabaritLargeur, 16, 9,
                                 false, QStringLiteral("left"), false, false, true}));
        const QString suite = i + 1 < n ? QStringLiteral("Texte%1").arg(i + 2) : QString();
        bandes << GabaritBande(QStringLiteral("child"), QStringLiteral("Texte%1").arg(i + 1), 40, vues,
                               variable, suite);
    }
    return bandes;
}

QJsonObject GabaritSignatures()
{
    QJsonArray vues;
    const char *const zones[] = {"Le titulaire", "La direction", "Les parents"};
    const double largeur = kGabaritLargeur / 3;
    for (int i = 0; i < 3; ++i)
        vues.append(GabaritMemo({QStringLiteral("Signature%1").arg(i + 1), QString::fromUtf8(zones[i]),
                                 i * largeur, 24, largeur, 16, 9, true, QStringLiteral("center")}));
    return GabaritBande(QStringLiteral("summary"), QStringLiteral("Signatures"), 90, vues);
}

QJsonObject GabaritPied()
{
    QJsonArray vues;
    vues.append(GabaritMemo({QStringLiteral("DateJour"), QStringLiteral("[DATEJOUR]"), 0, 2, 300, 14, 8}));
    vues.append(GabaritMemo({QStringLiteral("Page"), QStringLiteral("Page [PAGE#]"), kGabaritLargeur - 200, 2,
                             200, 14, 8, false, QStringLiteral("right")}));
    return GabaritBande(QStringLiteral("pageFooter"), QStringLiteral("Pied"), 18, vues);
}

const QStringList &GabaritNomsPremier()
{
    static const QStringList noms = {
        QStringLiteral("Bul3eDegreQualifiant5e6eAnnee2018"),
        QStringLiteral("BulDASPA2018"),
        QStringLiteral("Bul3eDegreQualifiant5eAnneeSecteur72017"),
        QStringLiteral("BulModulaire_1erDegre"),
        QStringLiteral("BulModulaire_Standard_V1"),
        QStringLiteral("Forme3"),
        QStringLiteral("BulModulaire_2eCommune"),
        QStringLiteral("BulModulaire_QualifiantCPU"),
        QStringLiteral("BulModulaire_Standard"),
        QStringLiteral("BulModulaire_Standard_CESS"),
        QStringLiteral("BulModulaire_QualifiantEAC_CESS"),
        QStringLiteral("BulModulaire_QualifiantCPU_CESS"),
        QStringLiteral("Forme3_CPU"),
        QStringLiteral("Bul1reAnneeCommune2018"),
        QStringLiteral("Bul2eAnneeCommune2018"),
        QStringLiteral("Bul1erDegreDifferencie2018"),
        QStringLiteral("BulEnseignementSecondaireModeleGeneral2018"),
        QStringLiteral("Bul2eDegreProfessionnel2018"),
        QStringLiteral("Bul3eSDO2018"),
        QStringLiteral("BulCefaArticle45_2018"),
        QStringLiteral("BulCefaArticle49_3_4eAnnee2018"),
        QStringLiteral("BulCPU2ans_5_6eAnnee2018"),
        QStringLiteral("BulCPU3ans_5_6eAnnee2018"),
        QStringLiteral("BulCPU_4eAnnee2018_V1"),
        QStringLiteral("BulCefaArticle49_CPU1an_7eAnnee2018"),
        QStringLiteral("BulCefaArticle49_CPU_4eAnnee2018"),
        QStringLiteral("BulCefaArticle45_CPU_3e4e2018"),
        QStringLiteral("BulCefaArticle45_CPU_5e6e2018"),
        QStringLiteral("Bul3eDegreQualifiant5e6eAnnee2019"),
        QStringLiteral("Bul2emeDegreDeTransition2018"),
        QStringLiteral("Bul2eAnneeSupplementaire2018"),
        QStringLiteral("Bul3eDegreQualifiant7eAnnee2018"),
        QStringLiteral("BulCefaArticle49_5_6eAnnee2018"),
        QStringLiteral("BulCPU1an_7eAnnee2018"),
        QStringLiteral("BulCPU3ans_7_C3DAnnee2018"),
        QStringLiteral("BulCefaArticle49_CPU_5e6eAnnee2018"),
        QStringLiteral("BulCPU_4eAnnee2018"),
        QStringLiteral("BulModulaire_1erDegreAppreciation"),
        QStringLiteral("BulPEQ_4eAnnee2022"),
        QStringLiteral("BulPEQ_7eAnnee2022"),
        QStringLiteral("BulModulaire_2eCommuneAppreciation"),
        QStringLiteral("BulPEQ_CefaArticle45_2022"),
        QStringLiteral("BulPEQ_4eAnnee2023"),
        QStringLiteral("BulPEQ_5eAnnee2023"),
        QStringLiteral("BulPEQ_CefaArticle45_2023"),
        QStringLiteral("BulPEQ_CefaArticle45_5e6e_2023"),
        QStringLiteral("BulletinPVE"),
        QStringLiteral("BulPEQ_7eAnnee2023"),
        QStringLiteral("BulCPU3ans_456_6eAnnee2023"),
        QStringLiteral("BulModulaire_QualifiantEAC"),
        QStringLiteral("Bul1rePrimaire"),
        QStringLiteral("BulModulaire_QualifiantPEQ"),
        QStringLiteral("BulPEQ_6eAnnee2024"),
        QStringLiteral("Bul2ePrimaire"),
        QStringLiteral("Bul3ePrimaire"),
        QStringLiteral("Bul4ePrimaire"),
        QStringLiteral("Bul5ePrimaire"),
        QStringLiteral("Bul6ePrimaire"),
    };
    return noms;
}

} // namespace

QByteArray ModeleBulletinGenerique(const QString &nom)
{
    QJsonArray bandes;
    bandes.append(GabaritEnTete());
    bandes.append(GabaritPied());
    bandes.append(GabaritTitresCours());
    for (int n = 1; n <= kGabaritCours; ++n)
        bandes.append(GabaritLigneCours(n));
    bandes.append(GabaritPourcentages());
    for (const QJsonObject &b : GabaritTextes())
        bandes.append(b);
    bandes.append(GabaritSignatures());
    const QJsonObject page{{QStringLiteral("paper"), QStringLiteral("A4")},
                           {QStringLiteral("orientation"), QStringLiteral("portrait")},
                           {QStringLiteral("margins"), kGabaritMarge},
                           {QStringLiteral("bands"), bandes}};
    const QJsonObject modele{{QStringLiteral("name"), nom},
                             {QStringLiteral("title"), QStringLiteral("Bulletin scolaire")},
                             {QStringLiteral("pages"), QJsonArray{page}}};
    return QJsonDocument(modele).toJson(QJsonDocument::Compact);
}

const QStringList &TFrmUpdateBulletin::Noms()
{
    return GabaritNomsPremier();
}

QByteArray TFrmUpdateBulletin::Modele(const QString &nom)
{
    return Noms().contains(nom) ? ModeleBulletinGenerique(nom) : QByteArray();
}

const QStringList &TFrmUpdateBullletin2::Noms()
{
    static const QStringList noms = {QStringLiteral("BulPEQ_6eAnnee2024"), QStringLiteral("frReport1")};
    return noms;
}

QByteArray TFrmUpdateBullletin2::Modele(const QString &nom)
{
    return Noms().contains(nom) ? ModeleBulletinGenerique(nom) : QByteArray();
}

QByteArray ModeleBulletinIntegre(const QString &nom, const QString &)
{
    QByteArray modele = TFrmUpdateBulletin::Modele(nom);
    if (modele.isEmpty())
        modele = TFrmUpdateBullletin2::Modele(nom);
    return modele;
}

void InstallModelesBulletinsIntegres()
{
    SetLayoutTemplateSource(&ModeleBulletinIntegre);
}
