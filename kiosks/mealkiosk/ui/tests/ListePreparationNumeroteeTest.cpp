// The numbered sandwich list on paper: its data and layout for a fixture
// day, printed into a PDF as the default printer would, refused without a
// printer, and a school's own layout of the same name.

#include "kiosks/mealkiosk/ui/ListePreparationNumerotee.h"

#include "demo/SchoolFixture.h"
#include "documents/DocumentLayout.h"
#include "documents/ModelesDocumentsQuio.h"
#include "documents/ReportListsSchema.h"
#include "kiosks/mealkiosk/ui/DocumentsCommandeJour.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Classe2.h"
#include "platform/report/ReportEngine.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfWriter>
#include <QTemporaryDir>

namespace {

// As first base of the test class, it registers the demo and report list tables before
// RepasAnneeDb is constructed.
struct ListePrepImprSchemas
{
    ListePrepImprSchemas()
    {
        RegisterDemoSchema();
        RegisterReportListsSchema();
    }
};

class ListePreparationImpression : private ListePrepImprSchemas, public RepasAnneeDb
{
protected:
    // The hooks read the fixture's members at each call, so a test can take the printer away
    // between two prints. The pupils kept are the first three with a class who have not left and
    // are not the boarder.
    ListePreparationImpression()
    {
        SetImprimanteInstallee([this] { return imprimante; });
        SetReportPrintHandler([this](TReportDocument &d) {
            ++impressions;
            // The same file name serves each time, so a second print replaces the first PDF.
            QPdfWriter pdf(dossier.filePath(QStringLiteral("liste.pdf")));
            EXPECT_TRUE(d.PrintTo(pdf));
            Garde(d);
            return true;
        });
        SetReportPreviewHandler([this](TReportDocument &d) {
            ++apercus;
            Garde(d);
            return true;
        });
        ecole = LoadYear();
        for (int id : school.studentIds) {
            TEleve *e = ecole->GetEleveById(id);
            if (e && !e->FlgSortie && e->Classe && id != school.boarderId)
                eleves << e;
            if (eleves.size() == 3)
                break;
        }
    }
    // The three hooks point to this fixture and must not survive it. The stored layouts are
    // dropped as well, or the school's own layout installed by one test would be used by the next.
    ~ListePreparationImpression() override
    {
        SetReportPrintHandler(nullptr);
        SetReportPreviewHandler(nullptr);
        SetImprimanteInstallee(nullptr);
        SetModelesDocumentsQuio(nullptr);
    }

    // Keeps only the latest document: texts and page count are replaced each time, while the two
    // counters add up.
    void Garde(TReportDocument &d)
    {
        QStringList t;
        for (const TReportPage &page : d.Pages())
            t << page.Texts();
        textes = t.join(QLatin1Char('\n'));
        pages = int(d.Pages().size());
    }

    int Repas(TEleve *eleve, int type, QList<int> supplements = {}) const
    {
        TRepasEleves l(kYear, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleve->ELEVE_ID;
        r->REPAS_TYPE_ID = type;
        r->DATE_REPAS = jour;
        for (int i = 0; i < supplements.size(); ++i)
            r->TYPE_SUPPLEMENT[size_t(i)] = supplements[i];
        l.Add(r);
        EXPECT_TRUE(l.Save());
        // Read after Save, so it is the id of the stored row.
        return r->Id;
    }

    // Counts the meals of all days that have been given a number; 0 means that the list has not
    // numbered anything yet.
    static int Numerotes()
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE NUMERO > 0")).toInt();
    }

    // The column titles of the built-in layout, with their widths.
    static QList<std::pair<QString, double>> TitresColonnes(const QByteArray &json)
    {
        QList<std::pair<QString, double>> titres;
        // Walks from pages to bands to views and keeps those named as column titles, in layout
        // order. A missing key or unreadable JSON gives empty arrays, so the result is an empty
        // list and the size check of the test fails.
        const QJsonArray pagesJson =
            QJsonDocument::fromJson(json).object().value(QStringLiteral("pages")).toArray();
        for (const QJsonValue &p : pagesJson)
            for (const QJsonValue &b : p.toObject().value(QStringLiteral("bands")).toArray())
                for (const QJsonValue &v : b.toObject().value(QStringLiteral("views")).toArray())
                    if (v.toObject()
                            .value(QStringLiteral("name"))
                            .toString()
                            .startsWith(QStringLiteral("TitreColonne")))
                        titres << std::pair{v.toObject().value(QStringLiteral("text")).toString(),
                                            v.toObject().value(QStringLiteral("width")).toDouble()};
        return titres;
    }

    const TDateTime jour = Day(2025, 1, 15);
    std::unique_ptr<TEcole> ecole;
    QList<TEleve *> eleves;
    bool imprimante = true;
    int impressions = 0;
    int apercus = 0;
    int pages = 0;
    QString textes;
    QTemporaryDir dossier;
};

} // namespace

TEST_F(ListePreparationImpression, TheDocumentCarriesTheRowsAndTheLetter)
{
    Repas(eleves[0], sandwich.id, {crudites.id});
    Repas(eleves[1], sandwich.id, {sauce.id});
    // The hot meal is there to be left out: three meals are stored, but the list has two rows.
    Repas(eleves[2], repas.id);
    TRepasDateDuJour lu(kYear, jour, false);
    TOptionsListePreparation o{.Service = 2, .NbServices = 0};
    const TListePreparation liste = ConstruitListePreparation(*ecole, lu, *ecole->GetTypesRepas(), o);
    const TDocumentCompte d = DocumentListePreparation(*ecole, liste);
    EXPECT_EQ(d.Modele, QStringLiteral("ListePreparationNumerotee"));
    // The letter follows the service number: service 2 gives B, the second letter.
    EXPECT_EQ(d.Variable(QStringLiteral("Lettre")), QStringLiteral("B"));
    EXPECT_EQ(d.Variable(QStringLiteral("AnneeScolaire")), ecole->GetLibelleAnneeScolaire());
    EXPECT_EQ(d.Variable(QStringLiteral("NomEcole")), GlobalParams.NOM_ECOLE);
    ASSERT_EQ(d.Eleves.size(), 2u);
    // The columns are the number, the name, then one for each sandwich type: Sandwich, the raw
    // vegetables and the sauce. A type that was ordered shows X and the others a single space, so
    // the first pupil reads X, X, space.
    const QStringList colonnes{"C0", "C1", "C2", "C3", "C4"};
    const QList<QStringList> attendues{{"1", eleves[0]->GetNomPrenom(), "X", "X", " "},
                                       {"2", eleves[1]->GetNomPrenom(), "X", " ", "X"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < colonnes.size(); ++c)
            EXPECT_EQ(d.Eleves[size_t(r)].Valeur(colonnes[c]), attendues[r][c]) << r << "," << c;

    // The layout names the columns as the list does and fits them to the page.
    const QList<std::pair<QString, double>> titres = TitresColonnes(ModeleListePreparationNumerotee(liste));
    ASSERT_EQ(titres.size(), 5);
    EXPECT_EQ(titres[2].first, QStringLiteral("Sandwich"));
    EXPECT_EQ(titres[4].first, QStringLiteral("Sauce"));
    // Only the proportion is compared, because the widths are scaled to the page: the name column
    // is 185 / 40 = 4.625 times as wide as a type column.
    EXPECT_NEAR(titres[1].second / titres[2].second, 185.0 / 40.0, 0.01);
}

TEST_F(ListePreparationImpression, ManyTypesStillFitThePage)
{
    for (int i = 0; i < 30; ++i)
        AddType(QStringLiteral("Garniture %1").arg(i).toUtf8().constData(), kTypeRepasSandwich, 3, 10);
    Repas(eleves[0], sandwich.id);
    TRepasDateDuJour lu(kYear, jour, false);
    const TListePreparation liste =
        ConstruitListePreparation(*ecole, lu, *ecole->GetTypesRepas(), TOptionsListePreparation{});
    // Number and name make 2 columns. The 30 new types join the 3 that the fixture already has,
    // which makes 35 in all. Only a plain sandwich was ordered, so types nobody chose get a column
    // too.
    ASSERT_EQ(liste.Titres.size(), 2 + 33);
    const QList<std::pair<QString, double>> titres = TitresColonnes(ModeleListePreparationNumerotee(liste));
    ASSERT_EQ(titres.size(), 35);
    double total = 0;
    for (const auto &[titre, largeur] : titres)
        total += largeur;
    // Landscape A4 less its margins, in report units.
    TDocumentLayout paysage(QStringLiteral("x"), QStringLiteral("x"), true);
    // Half a unit is allowed for rounding. The lower bound that follows makes sure the columns are
    // spread over the page and not merely shrunk until they fit.
    EXPECT_LE(total, paysage.Width() + 0.5);
    EXPECT_GT(total, paysage.Width() * 0.9);
}

TEST_F(ListePreparationImpression, PrintedByNumberIntoThePrinterOrRefusedWithoutOne)
{
    Repas(eleves[0], sandwich.id);
    Repas(eleves[1], sandwich.id, {crudites.id});
    // 8000 is the staff's service and does not follow the letters of the others: its row is
    // printed as "Rangée Z".
    TOptionsListePreparation o{.Service = 8000, .NbServices = 0, .SortPreparationList = true};

    // No printer: nothing numbered, nothing printed.
    imprimante = false;
    QString message;
    // Without a list handed in, the routine reads the day itself. The printer is checked before
    // the numbers are given, so a refusal leaves the stored meals as they were.
    EXPECT_FALSE(PrintPreparationList(*ecole, nullptr, jour, o, false, &message));
    EXPECT_EQ(message, QStringLiteral("Aucune imprimante installée"));
    EXPECT_EQ(Numerotes(), 0);
    EXPECT_EQ(impressions, 0);

    imprimante = true;
    ASSERT_TRUE(PrintPreparationList(*ecole, nullptr, jour, o, false, &message)) << message.toStdString();
    // Success clears the text left in the same variable by the refusal above.
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(impressions, 1);
    EXPECT_EQ(Numerotes(), 2);
    EXPECT_GE(pages, 1);
    EXPECT_TRUE(textes.contains(QStringLiteral("Rangée Z"))) << textes.toStdString();
    EXPECT_TRUE(textes.contains(eleves[0]->GetNomPrenom()));
    EXPECT_TRUE(textes.contains(eleves[1]->GetNomPrenom()));
    EXPECT_LT(textes.indexOf(eleves[0]->GetNomPrenom()), textes.indexOf(eleves[1]->GetNomPrenom()));
    QFile pdf(dossier.filePath(QStringLiteral("liste.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The first bytes of any PDF file, which shows that the print really produced one.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));

    // A list handed in stays the caller's; the preview needs no printer.
    imprimante = false;
    TRepasDateDuJour lu(kYear, jour, false);
    EXPECT_TRUE(PrintPreparationList(*ecole, &lu, jour, o, true, &message)) << message.toStdString();
    EXPECT_EQ(apercus, 1);
    // The list is still filled after the call, so the routine neither emptied nor took it.
    EXPECT_EQ(lu.Count(), 2);

    // A day without sandwiches prints nothing and says so.
    EXPECT_FALSE(PrintPreparationList(*ecole, nullptr, jour + 1, o, true, &message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Aucun sandwich"))) << message.toStdString();
    EXPECT_EQ(apercus, 1);
}

TEST_F(ListePreparationImpression, TheSchoolsStoredLayoutWins)
{
    Repas(eleves[0], sandwich.id);
    TRepasDateDuJour lu(kYear, jour, false);
    const TListePreparation liste =
        ConstruitListePreparation(*ecole, lu, *ecole->GetTypesRepas(), TOptionsListePreparation{});
    const QByteArray interne = ModeleListePreparationNumerotee(liste);
    QByteArray propre = interne;
    // The accented letter is written as its two UTF-8 bytes to match the layout's encoding. If the
    // title ever changes, nothing is replaced, and the check below stops the test before it
    // compares two identical layouts.
    propre.replace("Liste de pr\xc3\xa9paration des sandwichs", "Sandwichs de notre cuisine");
    ASSERT_NE(propre, interne);
    {
        TModelesDocumentsQuio modeles;
        auto *m = new TModeleModeleDocumentQuio;
        // The stored layout is found by this name, the same one the document carries as its model.
        m->Libelle = QStringLiteral("ListePreparationNumerotee");
        m->Custom = true;
        m->Layout = propre;
        modeles.Add(m);
        ASSERT_TRUE(modeles.Save());
    }
    // Created after the save above, so that the installed layouts include the new one.
    SetModelesDocumentsQuio(std::make_unique<TModelesDocumentsQuio>());
    // The school's layout comes back byte for byte: its columns are not fitted to the list as
    // those of the built-in layout are.
    EXPECT_EQ(ModeleListePreparationNumerotee(liste), propre);
    ASSERT_TRUE(PrintPreparationList(*ecole, &lu, jour, TOptionsListePreparation{}, true));
    EXPECT_TRUE(textes.contains(QStringLiteral("Sandwichs de notre cuisine"))) << textes.toStdString();
}
