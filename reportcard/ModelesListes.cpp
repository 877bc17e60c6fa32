/*
 * Builds the templates of the class council's lists, registers and recaps from one table, where
 * each row gives a template's name, family, title and the text of up to three record levels.
 * ModeleListeDeliberation looks the name up and GabaritListe turns the row into bands, while
 * FamilleModeleListe uses the same lookup to report the family. NomsModelesListes is derived from
 * the table too, so a new row is enough to add a template. The table is constant, and the
 * bracketed fields are passed on unfilled.
 */
#include "reportcard/ModelesListes.h"

#include "platform/report/TemplateJson.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// The family decides the page's orientation and font size in GabaritListe, and the word that
// FamilleModeleListe returns.
enum class TFamilleListe { Liste, Registre, Recapitulatif };

// What a name prints at each level; null: the level is not printed.
struct TGabaritListe
{
    // nom is read as Latin-1, so it has to stay plain ASCII; the other texts are read as UTF-8 and
    // may carry accents. maitre is printed without a null test, so every row must supply it.
    const char *nom;
    TFamilleListe famille;
    const char *titre;
    const char *maitre;
    const char *detail;
    const char *sousDetail;
};

// Names must be unique, because the lookup stops at the first match. No row gives a sousDetail
// without a detail: the two are tested separately, so such a row would yield a sub-detail band
// with no detail band above it.
const TGabaritListe kGabaritsListes[] = {
    {"ListeEleveEchecAnnuel", TFamilleListe::Liste, "Liste des élèves en échec annuel",
     "[Nom] - [NomClasse] - [Pourcentage] - [TotEchec] échec(s)", nullptr, nullptr},
    {"ListeEleveEchec70PourcentHeure", TFamilleListe::Liste,
     "Liste des élèves en échec dans plus de 70% des heures",
     "[Nom] - [NomClasse] - [Pourcentage] - [TotEchec] échec(s)", nullptr, nullptr},
    {"Palmares", TFamilleListe::Liste, "Palmares",
     "[TypeEnseignement] - [AnneeEtude] - [NomClasse] [AvecRestriction]", "[TypeResultat]", "[Nom] [Prenom]"},
    {"PalmaresColonne", TFamilleListe::Liste, "Palmares", "[Niveau] [AvecRestriction]", "[TypeResultat]",
     "[Nom] [Prenom] ([Classe])"},
    {"Tableau", TFamilleListe::Liste, "Liste des résultats - [SessionMois]",
     "[Classe] | [Classe2]\n[LegendeClass1]\n[LegendeClass2]",
     "[NomEleve] [PrenomEleve] [Resultat] [Commu] | [NomEleve2] [PrenomEleve2] [Resultat2] [Commu2]",
     nullptr},
    {"RegistreDeliberation", TFamilleListe::Registre, "Registre des délibérations", "[NomClasse]",
     "[Nom] [Prenom] - [Resultat]", "[Matiere] : [Pourcent]"},
    {"RegistreDeliberationOfficiel", TFamilleListe::Registre,
     "Registre officiel des délibérations - [LocaliteEcole]",
     "[NomClasse] ([CodeClasse] [SousClasse]) - implantation [Implantation] - niveau [Niveau]",
     "[MatriculeEleve] [Nom] [Prenom] [DateNaissance] [CodeGrille] CQ [CQ1] [CQ2] CG [CG1] [CG2] ACC [ACC1] "
     "[ACC2] - [ResultatJuin] [ResultatSeptembre] [ResAjourne]",
     nullptr},
    {"BulletinCommentaire", TFamilleListe::Recapitulatif, "Commentaires de périodes",
     "[NomEleve] - [Classe] - [NomPeriode] - [TITULAIRE]", "[Cours] ([NomProfesseur]) : [Remarques]",
     nullptr},
    {"CommentairesPeriode", TFamilleListe::Recapitulatif, "Commentaires de la dernière période",
     "[NomEleve] - [Classe] - [NomPeriode] - [TITULAIRE]", "[Cours] ([NomProfesseur]) : [Remarques]",
     nullptr},
    {"FeuilleDeRouteInformative", TFamilleListe::Recapitulatif, "Feuille de route informative",
     "[NomEleve] - [Classe] - [NomPeriode] - [TITULAIRE]",
     "[Cours] ([NomProfesseur]) [CoteMat] : [Remarques]", nullptr},
    {"RapportConseil", TFamilleListe::Recapitulatif, "Commentaires",
     "[NomEleve] [PrenomEleve] - [Classe] - [LibellePeriode]", "[Titre]", "[Comment] ([Cours]) : [Conseil]"},
    {"RecapitulatifCommentaire", TFamilleListe::Recapitulatif, "Récapitulatif annuel des commentaires",
     "[NomEleve] [PrenomEleve] - [Classe] - [LibellePeriode]", "[Titre]", "[Comment] : [Conseil]"},
    {"RecapitulatifCompetence", TFamilleListe::Recapitulatif, "Récapitulatif des compétences",
     "[NomEleve] - [Classe] - [DateNaissance] ([Age] ans) - [Titulaire]", "[NomMatiere]",
     "[NumCompetence] [Competence] : [Acquis][NonAcquis] ([TotAcquis] A, [TotNonAcquis] NA)"},
    {"RecapitulatifCompetenceComplet", TFamilleListe::Recapitulatif, "Récapitulatif des compétences",
     "[NomEleve] - [Classe] - [DateNaissance] ([Age] ans) - [Titulaire]", "[NomMatiere]",
     "[NumCompetence] [Competence] : [Acquis][EnCours][NonAcquis] ([TotAcquis] A, [TotEnCours] CA, "
     "[TotNonAcquis] NA)"},
    {"CommentairesModules", TFamilleListe::Recapitulatif, "Commentaires modulaires",
     "[NomEleve] - [Classe] - [Titulaire]", "[Cours] ([NomProfesseur])",
     "Module [Module] [ModulePourcent] : [Remarques]"},
    {"FrmDoc2Niveaux", TFamilleListe::Recapitulatif, "Liste des examens de 2e session",
     "[NomEleve] - [Classe] - [Titulaire]", "[Cours]", nullptr},
};

constexpr double kMargeListe = 36;

// The arguments run x, width, y, height, while TJsonMemo takes x, y, width, height; the call swaps
// them. Stretching matters here, as a master text such as that of "Tableau" has several lines in a
// box 16 high.
QJsonObject TexteListe(const QString &texte, double x, double largeur, double y, double hauteur, bool gras,
                       int taille)
{
    return TJsonMemo(texte, x, y, largeur, hauteur).Font(taille, gras).WordWrap(true).Stretch(true);
}

QByteArray GabaritListe(const TGabaritListe &g)
{
    // Registers are wide: landscape.
    const bool paysage =
        g.famille == TFamilleListe::Registre || QLatin1String(g.nom) == QLatin1String("Tableau");
    // A4 in points, less both margins: 842 - 72 = 770 in landscape, 595 - 72 = 523 in portrait.
    // Every width below is derived from this value, so one layout serves both orientations.
    // "Tableau" belongs to the list family but is set wide because it prints two classes side by
    // side.
    const double largeur = (paysage ? 842 : 595) - 2 * kMargeListe;
    // Registers put many fields on one line, hence the smaller type. The master line adds 1 to
    // this: 9 for registers, 10 for the others.
    const int taille = g.famille == TFamilleListe::Registre ? 8 : 9;
    QJsonArray bandes;
    bandes.append(
        JsonBand(QStringLiteral("pageHeader"), QStringLiteral("EnTete"), QString(), 40,
                 {TexteListe(QStringLiteral("[NomEcole]"), 0, largeur / 2, 0, 16, true, 10),
                  TexteListe(QStringLiteral("[AnneeScolaire]"), largeur / 2, largeur / 2, 0, 16, false, 9),
                  TexteListe(QString::fromUtf8(g.titre), 0, largeur, 18, 18, true, 11)}));
    // These band names are fixed because the list builders' records are walked through them.
    bandes.append(JsonBand(QStringLiteral("masterData"), QStringLiteral("MasterData1"),
                           QStringLiteral("MasterDataSet"), 20,
                           {TexteListe(QString::fromUtf8(g.maitre), 0, largeur, 2, 16, true, taille + 1)}));
    // The detail is bold only when a sub-detail follows, since it then acts as a heading. In
    // "Palmares" the result type is bold above the pupils; in "BulletinCommentaire" the remark is
    // plain.
    if (g.detail)
        bandes.append(JsonBand(QStringLiteral("detailData"), QStringLiteral("DetailData1"),
                               QStringLiteral("DetailDataSet"), 16,
                               {TexteListe(QString::fromUtf8(g.detail), 12, largeur - 12, 0, 14,
                                           g.sousDetail != nullptr, taille)}));
    // Each level is indented 12 more than the one above and loses the same amount of width, so all
    // of them end on the right margin.
    if (g.sousDetail)
        bandes.append(
            JsonBand(QStringLiteral("subDetailData"), QStringLiteral("SubdetailData1"),
                     QStringLiteral("SubDetailDataSet"), 14,
                     {TexteListe(QString::fromUtf8(g.sousDetail), 24, largeur - 24, 0, 14, false, taille)}));
    bandes.append(
        JsonBand(QStringLiteral("pageFooter"), QStringLiteral("PiedDePage"), QString(), 16,
                 {TexteListe(QStringLiteral("Page [PAGE#]"), largeur - 100, 100, 0, 14, false, 8)}));
    // The orientation and margin passed here must be those used to compute the width above, or the
    // texts would no longer fit the page.
    return JsonA4Template(QString::fromLatin1(g.nom), QString::fromUtf8(g.titre), bandes, paysage,
                          kMargeListe);
}

// Returns a pointer into the constant table, so the caller has nothing to free; null when no row
// has exactly this name, case included.
const TGabaritListe *TrouveGabaritListe(const QString &nom)
{
    for (const TGabaritListe &g : kGabaritsListes)
        if (nom == QLatin1String(g.nom))
            return &g;
    return nullptr;
}

} // namespace

QByteArray ModeleListeDeliberation(const QString &nom)
{
    const TGabaritListe *g = TrouveGabaritListe(nom);
    return g ? GabaritListe(*g) : QByteArray();
}

const QStringList &NomsModelesListes()
{
    // Filled once, on the first call, in the order of the table.
    static const QStringList noms = [] {
        QStringList n;
        for (const TGabaritListe &g : kGabaritsListes)
            n << QString::fromLatin1(g.nom);
        return n;
    }();
    return noms;
}

QString FamilleModeleListe(const QString &nom)
{
    const TGabaritListe *g = TrouveGabaritListe(nom);
    // An unknown name gives an empty string, which keeps it apart from the three family words.
    if (!g)
        return QString();
    switch (g->famille) {
    case TFamilleListe::Liste:
        return QStringLiteral("liste");
    case TFamilleListe::Registre:
        return QStringLiteral("registre");
    // Leaves the switch for the return at the end, so the function has a value on every path. A
    // new family without a case of its own would also be answered as "recapitulatif".
    case TFamilleListe::Recapitulatif:
        break;
    }
    return QStringLiteral("recapitulatif");
}
