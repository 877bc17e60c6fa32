// The label wizard: what it lists and ticks, the labels a choice gives, the
// A4 sheet, the Zebra's raw document, the label printer's run, and the
// workstation's label engine drawing the description beside the program.

#include "core/base/Messages.h"
#include "documents/ReportFields.h"
#include "documents/ui/TRapport.h"
#include "library/Class_Bibliotheque.h"
#include "library/LibrarySchema.h"
#include "library/ui/MoteurEtiquettes.h"
#include "library/ui/Wiz_Impression.h"
#include "platform/ui/WizardPages.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace impression_etiquettes_test {

// Runs the label wizard against a small library with its printers, label engine, raw queue and
// preview replaced by recorders, then tests the real label engine on description files. In the
// wizard tests, the ticked rows and the chosen printer decide where the labels go: the sheet
// preview, one raw document, or one engine print per label. The wizard's replaceable functions are
// set in the fixture's constructor, before a test calls Init. The engine tests draw into images
// and count dark pixels, then feed it damaged descriptions to check that a refusal gives a reason
// and leaves no label loaded.
struct ImpSchemas
{
    ImpSchemas() { RegisterLibrarySchema(); }
};

class ImpMoteurFaux : public ILabelEngine
{
public:
    // The journal belongs to the fixture because the wizard owns the engine, so the record must
    // outlive it.
    explicit ImpMoteurFaux(QStringList *journal) : journal(journal) {}
    bool OpenLabel(const QString &) override { return true; }
    bool FindObject(const QString &) override { return true; }
    // Texts stay set until replaced, so Print reports whatever bar code was last assigned.
    void SetObjectText(const QString &nom, const QString &texte) override { textes[nom] = texte; }
    bool Print(const QString &imprimante, const QString &, int, int) override
    {
        *journal << textes[QStringLiteral("CodeBarre")] + u'@' + imprimante;
        return true;
    }
    QString ErrorText() const override { return {}; }

    QStringList *journal;
    QMap<QString, QString> textes;
};

class ImpFileFausse : public IRawPrinter
{
public:
    explicit ImpFileFausse(QList<QPair<QString, QByteArray>> *envois) : envois(envois) {}
    // One entry per document, keyed "queue|document name", so a run split into several jobs would
    // show as several entries.
    bool SendDocument(const QString &file, const QString &nom, const QByteArray &donnees) override
    {
        envois->append({file + u'|' + nom, donnees});
        return true;
    }
    QString ErrorText() const override { return {}; }
    QList<QPair<QString, QByteArray>> *envois;
};

// ImpSchemas comes first among the bases because bases are built before members: the library
// schema is thus registered before env creates the data module.
class ImpressionEtiquettes : private ImpSchemas, public ::testing::Test
{
protected:
    ImpressionEtiquettes()
    {
        // The remembered printer outlives a wizard, so it is cleared to keep one test's choice out
        // of the next.
        ImprimanteEtiquettesCourante().clear();
        // The books are added neither in title nor in reference order, so a sort on either column
        // visibly moves rows.
        Livre(QStringLiteral("Bescherelle"), QStringLiteral("000043"), 2);
        Livre(QStringLiteral("Atlas"), QStringLiteral("000042"), 3);
        Livre(QStringLiteral("Ancien"), QStringLiteral("000044"), 1)->Obsolete = true;
        EXPECT_TRUE(bibliotheque->Save());

        // The names cover the three routes the tests take: an ordinary printer, a label printer
        // and a Zebra.
        wizard.ListeImprimantes = [] {
            return QStringList{QStringLiteral("Bureau"), QStringLiteral("DYMO 450"),
                               QStringLiteral("Zebra_ZD220")};
        };
        wizard.ImprimanteParDefaut = [] { return QStringLiteral("Bureau"); };
        wizard.CreeMoteur = [this]() -> std::unique_ptr<ILabelEngine> {
            return std::make_unique<ImpMoteurFaux>(&journal);
        };
        wizard.CreeImprimanteBrute = [this]() -> std::unique_ptr<IRawPrinter> {
            return std::make_unique<ImpFileFausse>(&envois);
        };
        // An empty file is enough: the fake engine accepts any description, and the wizard itself
        // needs the file to be present.
        QFile lwl(dossier.filePath(QStringLiteral("EtiquetteLivre.LWL")));
        lwl.open(QIODevice::WriteOnly);
        wizard.DossierProgramme = dossier.path();
        wizard.Apercu = [this](TRapport2 &rapport) {
            ++apercus;
            // Collects one "title/bar code" entry per record, read from the report's data before
            // it is laid out.
            for (int i = 0; i < rapport.Tree()->topLevelItemCount(); ++i) {
                const QStringList champs = ReportItemFields(rapport.Tree()->topLevelItem(i));
                feuille << ReportFieldValue(champs, QStringLiteral("NomLivre")) + u'/' +
                               ReportFieldValue(champs, QStringLiteral("CodeBarre"));
            }
            // ASSERT leaves the lambda on failure, so the first page is not read from a report
            // that could not be prepared.
            ASSERT_TRUE(rapport.Report().Prepare()) << rapport.Report().ErrorText().toStdString();
            textesPage = rapport.Report().Pages().at(0).Texts();
        };
    }

    // Copy numbers are built from the reference: "000042" with three copies gives 000042-001 to
    // 000042-003. The pointer returned lets the caller set more fields before the library is
    // saved.
    TLivre *Livre(const QString &titre, const QString &reference, int copies)
    {
        auto *l = new TLivre;
        l->Titre = titre;
        l->NumReference = reference;
        bibliotheque->Add(l);
        l->SetNombreExemplaires(copies);
        return l;
    }

    TLivre *Trouve(const QString &titre) const
    {
        for (int i = 0; i < bibliotheque->Count(); ++i)
            if (bibliotheque->GetItem(i)->Titre == titre)
                return bibliotheque->GetItem(i);
        return nullptr;
    }

    // The tick is read from column 0 whichever column is returned, so ticked rows can be listed by
    // title or by reference.
    static QStringList Colonne(const QTreeWidget *liste, int colonne, bool cochesSeulement = false)
    {
        QStringList textes;
        for (int i = 0; i < liste->topLevelItemCount(); ++i)
            if (!cochesSeulement || liste->topLevelItem(i)->checkState(0) == Qt::Checked)
                textes << liste->topLevelItem(i)->text(colonne);
        return textes;
    }

    void Coche(const QString &titre)
    {
        for (int i = 0; i < wizard.lstLivres->topLevelItemCount(); ++i)
            if (wizard.lstLivres->topLevelItem(i)->text(1) == titre)
                wizard.lstLivres->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }

    TestDataModule env;
    // Declared after env and before wizard, so the library is built once the data module exists
    // and outlives the wizard, which is handed a plain pointer to it.
    std::unique_ptr<TBibliotheque> bibliotheque = std::make_unique<TBibliotheque>();
    TWizImpression wizard;
    QTemporaryDir dossier;
    QStringList journal;
    QList<QPair<QString, QByteArray>> envois;
    int apercus = 0;
    QStringList feuille;
    QStringList textesPage;
};

TEST_F(ImpressionEtiquettes, ABooksCopiesAreChosenAndTickedEveryBookListed)
{
    wizard.Init(Trouve(QStringLiteral("Atlas")), bibliotheque.get());
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Assistant d'impression"));
    EXPECT_EQ(wizard.Wizard1->lblTitre->text(), QStringLiteral("Impression des étiquettes"));
    EXPECT_EQ(wizard.Wizard1->btnTerminer->text(), QStringLiteral("Imprimer"));
    EXPECT_EQ(wizard.lblLivre->text(), QStringLiteral("Atlas"));
    EXPECT_TRUE(wizard.rbExemplaires->isChecked());
    EXPECT_TRUE(wizard.lstExemplaires->isVisibleTo(&wizard));
    EXPECT_FALSE(wizard.lstLivres->isVisibleTo(&wizard));
    // Opened on a book, the wizard starts with all its copies ticked.
    EXPECT_EQ(Colonne(wizard.lstExemplaires, 0, true),
              (QStringList{QStringLiteral("000042-001"), QStringLiteral("000042-002"),
                           QStringLiteral("000042-003")}));
    // Withdrawn books are listed too, in the library's order.
    EXPECT_EQ(Colonne(wizard.lstLivres, 1), (QStringList{QStringLiteral("Bescherelle"),
                                                         QStringLiteral("Atlas"), QStringLiteral("Ancien")}));
    EXPECT_EQ(Colonne(wizard.lstLivres, 0),
              (QStringList{QStringLiteral("000043"), QStringLiteral("000042"), QStringLiteral("000044")}));
    EXPECT_EQ(wizard.cmbImprimante->currentText(), QStringLiteral("Bureau"));

    // Switching the choice swaps the two lists, so the one not in use is hidden.
    wizard.rbLivres->setChecked(true);
    EXPECT_TRUE(wizard.lstLivres->isVisibleTo(&wizard));
    EXPECT_FALSE(wizard.lstExemplaires->isVisibleTo(&wizard));
}

TEST_F(ImpressionEtiquettes, WithoutABookOnlyTheBooksCanBeChosenAndTheLastPrinterComesBack)
{
    // Set before Init to show that a remembered printer takes precedence over the default,
    // "Bureau".
    ImprimanteEtiquettesCourante() = QStringLiteral("DYMO 450");
    wizard.Init(nullptr, bibliotheque.get());
    EXPECT_FALSE(wizard.rbExemplaires->isEnabled());
    EXPECT_TRUE(wizard.rbLivres->isChecked());
    EXPECT_FALSE(wizard.lstExemplaires->isVisibleTo(&wizard));
    EXPECT_FALSE(wizard.lblLivre->isVisibleTo(&wizard));
    EXPECT_EQ(wizard.cmbImprimante->currentText(), QStringLiteral("DYMO 450"));
    // Choosing in the combo box updates the remembered printer at once, without waiting for a
    // print.
    wizard.cmbImprimante->setCurrentText(QStringLiteral("Zebra_ZD220"));
    EXPECT_EQ(ImprimanteEtiquettesCourante(), QStringLiteral("Zebra_ZD220"));
}

TEST_F(ImpressionEtiquettes, TickingSortingAndTheLabelsAChoiceGives)
{
    wizard.Init(Trouve(QStringLiteral("Atlas")), bibliotheque.get());
    wizard.lstExemplaires->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    // The bar code is the copy number without its dash, so 000042-001 becomes 000042001. Unticking
    // the second row leaves copies 001 and 003.
    EXPECT_EQ(wizard.EtiquettesChoisies(),
              (QList<TEtiquetteLivre>{{QStringLiteral("Atlas"), QStringLiteral("000042001")},
                                      {QStringLiteral("Atlas"), QStringLiteral("000042003")}}));
    wizard.btnAucunExemplaire->click();
    EXPECT_TRUE(wizard.EtiquettesChoisies().isEmpty());
    wizard.btnTousExemplaires->click();
    EXPECT_EQ(wizard.EtiquettesChoisies().size(), 3);

    wizard.rbLivres->setChecked(true);
    // The three copies are still ticked, yet they do not count once books are chosen: only the
    // visible list supplies labels.
    EXPECT_TRUE(wizard.EtiquettesChoisies().isEmpty());
    // With rows selected only they are ticked; without, every row.
    wizard.lstLivres->topLevelItem(0)->setSelected(true);
    wizard.btnTousLivres->click();
    EXPECT_EQ(Colonne(wizard.lstLivres, 1, true), QStringList{QStringLiteral("Bescherelle")});
    wizard.lstLivres->clearSelection();
    wizard.btnTousLivres->click();
    EXPECT_EQ(Colonne(wizard.lstLivres, 1, true).size(), 3);
    wizard.btnAucunLivre->click();
    EXPECT_TRUE(Colonne(wizard.lstLivres, 1, true).isEmpty());

    // Two books of 2 and 3 copies: five labels, book after book.
    Coche(QStringLiteral("Bescherelle"));
    Coche(QStringLiteral("Atlas"));
    QStringList codes;
    for (const TEtiquetteLivre &e : wizard.EtiquettesChoisies())
        codes << e.CodeBarre;
    EXPECT_EQ(codes, (QStringList{QStringLiteral("000043001"), QStringLiteral("000043002"),
                                  QStringLiteral("000042001"), QStringLiteral("000042002"),
                                  QStringLiteral("000042003")}));

    // Emitting the header's signal stands in for a mouse click. Column 1 sorts by title, column 0
    // by reference.
    wizard.lstLivres->header()->sectionClicked(1);
    EXPECT_EQ(Colonne(wizard.lstLivres, 1), (QStringList{QStringLiteral("Ancien"), QStringLiteral("Atlas"),
                                                         QStringLiteral("Bescherelle")}));
    wizard.lstLivres->header()->sectionClicked(0);
    EXPECT_EQ(Colonne(wizard.lstLivres, 0),
              (QStringList{QStringLiteral("000042"), QStringLiteral("000043"), QStringLiteral("000044")}));
    // The ticks travel with their rows.
    EXPECT_EQ(Colonne(wizard.lstLivres, 1, true),
              (QStringList{QStringLiteral("Atlas"), QStringLiteral("Bescherelle")}));
}

TEST_F(ImpressionEtiquettes, TheA4SheetIsRefusedOnTheZebraAndPreviewedElsewhereWithOneRecordALabel)
{
    wizard.Init(Trouve(QStringLiteral("Atlas")), bibliotheque.get());
    wizard.chkA4->setChecked(true);
    wizard.cmbImprimante->setCurrentText(QStringLiteral("Zebra_ZD220"));
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_FALSE(wizard.Imprime());
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(
            boites.Shown()[0].text,
            QStringLiteral("Veuillez sélectionner une imprimante différente de l'imprimante à étiquettes"));
    }
    EXPECT_EQ(apercus, 0);
    EXPECT_TRUE(envois.isEmpty());

    wizard.cmbImprimante->setCurrentText(QStringLiteral("Bureau"));
    // Unticking copy 001 leaves two labels, which must give two records and the title twice on the
    // page.
    wizard.lstExemplaires->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    ScriptedMessageResponder boites;
    // The preview leaves the wizard open.
    wizard.Wizard1->Finish();
    // Rejected is also a dialog's initial result, so this shows that Finish did not accept the
    // wizard.
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
    EXPECT_EQ(apercus, 1);
    EXPECT_EQ(feuille, (QStringList{QStringLiteral("Atlas/000042002"), QStringLiteral("Atlas/000042003")}));
    EXPECT_EQ(textesPage.count(QStringLiteral("Atlas")), 2);
    // A preview does not count as printed.
    EXPECT_FALSE(wizard.EstImprime());
}

TEST_F(ImpressionEtiquettes, TheZebraGetsOneRawDocumentAndTheWizardMayClose)
{
    wizard.Init(nullptr, bibliotheque.get());
    Coche(QStringLiteral("Bescherelle"));
    wizard.cmbImprimante->setCurrentText(QStringLiteral("Zebra_ZD220"));
    ScriptedMessageResponder boites;
    // "Imprimer" closes the wizard once the queue took the document.
    wizard.Wizard1->Finish();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois[0].first, QStringLiteral("Zebra_ZD220|Etiquettes Bibliothèque"));
    // The expected bytes come from the same DocumentZpl function, so this checks that both labels
    // travel in one document and in order, not the printer commands themselves.
    EXPECT_EQ(envois[0].second, DocumentZpl({{QStringLiteral("Bescherelle"), QStringLiteral("000043001")},
                                             {QStringLiteral("Bescherelle"), QStringLiteral("000043002")}}));
    EXPECT_TRUE(wizard.EstImprime());
    // The label engine must stay out of the Zebra's route.
    EXPECT_TRUE(journal.isEmpty());
}

TEST_F(ImpressionEtiquettes, TheLabelPrinterRunNeedsTheDescriptionAndALabel)
{
    wizard.Init(Trouve(QStringLiteral("Atlas")), bibliotheque.get());
    wizard.cmbImprimante->setCurrentText(QStringLiteral("DYMO 450"));
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        wizard.btnAucunExemplaire->click();
        // The description file is present at this point, so the refusal can only come from the
        // empty choice.
        EXPECT_FALSE(wizard.Imprime());
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text,
                  QStringLiteral("Aucune étiquette à imprimer : cochez au moins un livre ou un exemplaire."));
    }
    wizard.btnTousExemplaires->click();
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // This folder is never created, so the description cannot be found. The fake engine would
        // accept any path, which means that the wizard itself makes this check.
        wizard.DossierProgramme = dossier.filePath(QStringLiteral("ailleurs"));
        EXPECT_FALSE(wizard.Imprime());
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, kMsgModeleEtiquette);
        EXPECT_FALSE(wizard.EstImprime());
    }
    ScriptedMessageResponder boites;
    wizard.DossierProgramme = dossier.path();
    EXPECT_TRUE(wizard.Imprime());
    // The engine prints once per label, in the order of the list, unlike the Zebra's single
    // document.
    EXPECT_EQ(journal,
              (QStringList{QStringLiteral("000042001@DYMO 450"), QStringLiteral("000042002@DYMO 450"),
                           QStringLiteral("000042003@DYMO 450")}));
    EXPECT_TRUE(wizard.EstImprime());
}

// The description the build puts beside the program, drawn by the engine.
int ImpSombres(const QImage &image, const QRect &zone)
{
    int n = 0;
    for (int y = zone.top(); y <= zone.bottom(); ++y)
        for (int x = zone.left(); x <= zone.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++n;
    return n;
}

TEST(MoteurEtiquettes, TheDescriptionBesideTheProgramHasTheThreeObjectsAndIsDrawn)
{
    TMoteurEtiquettes moteur;
    ASSERT_TRUE(moteur.OpenLabel(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("EtiquetteLivre.LWL"))))
        << moteur.ErrorText().toStdString();
    for (const char *nom : {"TitreLivre", "NomEcole", "CodeBarre"})
        EXPECT_TRUE(moteur.FindObject(QString::fromLatin1(nom))) << nom;
    EXPECT_FALSE(moteur.FindObject(QStringLiteral("Logo")));

    // 10 pixels a millimetre; the title in the top quarter, the bars below.
    const QSizeF mm = moteur.TailleMm();
    QImage image(int(mm.width() * 10), int(mm.height() * 10), QImage::Format_RGB32);
    const QRect titre(0, 0, image.width(), 110);
    const QRect barres(0, 165, image.width(), 120);
    // The painter is destroyed when the lambda returns, so drawing has ended before the pixels are
    // counted. Clearing to white first removes the previous drawing.
    const auto dessine = [&] {
        image.fill(Qt::white);
        QPainter p(&image);
        moteur.Dessine(p, QRectF(image.rect()));
    };
    dessine();
    // With no text set, both zones must stay blank; otherwise the later counts could come from the
    // description itself.
    EXPECT_EQ(ImpSombres(image, titre) + ImpSombres(image, barres), 0);

    moteur.SetObjectText(QStringLiteral("TitreLivre"), QStringLiteral("Atlas du monde"));
    moteur.SetObjectText(QStringLiteral("CodeBarre"), QStringLiteral("000042003"));
    dessine();
    EXPECT_GT(ImpSombres(image, titre), 100);
    // Bars cover much of their box, as text would not.
    EXPECT_GT(ImpSombres(image, barres), image.width() * 120 / 5);
    EXPECT_EQ(moteur.Texte(QStringLiteral("CodeBarre")), QStringLiteral("000042003"));
}

TEST(MoteurEtiquettes, AnUnreadableDescriptionOrAnUnknownPrinterIsRefusedWithItsReason)
{
    QTemporaryDir dossier;
    const struct
    {
        const char *contenu;
    } cas[] = {
        {"pas du json"},
        {"{\"largeurMm\": 0, \"hauteurMm\": 30}"},
        {"{\"largeurMm\": 50, \"hauteurMm\": 30, \"objets\": [{\"nom\": \"\", \"x\": 1, \"y\": 1, "
         "\"largeur\": 5, "
         "\"hauteur\": 5}]}"},
        {"{\"largeurMm\": 50, \"hauteurMm\": 30, \"objets\": [{\"nom\": \"CodeBarre\", \"type\": "
         "\"codeBarre\", "
         "\"symbologie\": \"Aztec\", \"x\": 1, \"y\": 1, \"largeur\": 5, \"hauteur\": 5}]}"},
        // Past a metre, a box beyond the label, a letter taller than it.
        {"{\"largeurMm\": 89e3, \"hauteurMm\": 36}"},
        {"{\"largeurMm\": 50, \"hauteurMm\": 30, \"objets\": [{\"nom\": \"TitreLivre\", \"x\": 1, \"y\": 1, "
         "\"largeur\": 77e300, \"hauteur\": 5}]}"},
        {"{\"largeurMm\": 50, \"hauteurMm\": 30, \"objets\": [{\"nom\": \"TitreLivre\", \"x\": 1, \"y\": 1, "
         "\"largeur\": 5, \"hauteur\": 5, \"taille\": 100}]}"}};
    for (const auto &c : cas) {
        const QString chemin = dossier.filePath(QStringLiteral("x.LWL"));
        QFile f(chemin);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(c.contenu);
        // Closing flushes the text to disk before the engine opens the same path.
        f.close();
        // A new engine per case, so an error text cannot be left over from the previous one.
        TMoteurEtiquettes moteur;
        EXPECT_FALSE(moteur.OpenLabel(chemin)) << c.contenu;
        EXPECT_TRUE(moteur.ErrorText().contains(chemin)) << moteur.ErrorText().toStdString();
        EXPECT_FALSE(moteur.FindObject(QStringLiteral("CodeBarre")));
    }
    TMoteurEtiquettes moteur;
    EXPECT_FALSE(moteur.OpenLabel(dossier.filePath(QStringLiteral("absent.LWL"))));
    // The same engine recovers after a failed open. A valid label is needed here so that the
    // refusal below concerns the printer and not the description.
    ASSERT_TRUE(moteur.OpenLabel(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("EtiquetteLivre.LWL"))));
    EXPECT_FALSE(moteur.Print(QStringLiteral("Imprimante fantôme"), QString(), 1, 0));
    EXPECT_EQ(moteur.ErrorText(),
              QStringLiteral("L'imprimante « Imprimante fantôme » est introuvable sur ce poste."));
}

// Random damage to the description beside the program: either it opens with
// a label's size and is drawn, or it is refused with the engine's French
// reason and nothing of the label opened before is left.
TEST(MoteurEtiquettes, DescriptionsAbimeesAuHasard)
{
    const QString livree =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("EtiquetteLivre.LWL"));
    QFile source(livree);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bon = source.readAll();
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("EtiquetteLivre.LWL"));
    // The length 26 takes in the 25 characters written and the closing zero byte, so a NUL can
    // also be put in the file. The lone \xE9 is not valid UTF-8; the digits, signs and exponents
    // tend to damage numbers rather than structure.
    const QByteArray alphabet("0123456789-+.eE\",:{}[] x\xE9", 26);
    const char *noms[] = {"TitreLivre", "NomEcole", "CodeBarre"};
    // The fixed seed makes every run damage the file in the same way, so a failing round can be
    // repeated.
    QRandomGenerator random(1789);
    TMoteurEtiquettes moteur;
    QImage image(178, 72, QImage::Format_RGB32);
    int ouverts = 0, refuses = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray octets = bon;
        // One round in sixteen also cuts the file at a random point, possibly down to nothing.
        if (round % 16 == 15)
            octets.truncate(random.bounded(int(octets.size())));
        const int mutations = 1 + random.bounded(4);
        // Truncation or removals can empty the array, and a random position needs at least one
        // byte to choose from.
        for (int m = 0; m < mutations && !octets.isEmpty(); ++m) {
            const int at = random.bounded(int(octets.size()));
            const char c = alphabet.at(random.bounded(int(alphabet.size())));
            switch (random.bounded(3)) {
            case 0:
                octets[at] = c;
                break;
            case 1:
                octets.insert(at, c);
                break;
            default:
                octets.remove(at, 1);
            }
        }
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(octets);
        f.close();
        // The intact label is loaded first in the same engine, so anything it leaves behind after
        // a refusal would be found by the checks below.
        ASSERT_TRUE(moteur.OpenLabel(livree));
        // Adds the damaged content to the message of any check that fails in this round.
        SCOPED_TRACE(octets.toStdString());
        if (moteur.OpenLabel(chemin)) {
            ++ouverts;
            EXPECT_TRUE(moteur.ErrorText().isEmpty());
            const QSizeF mm = moteur.TailleMm();
            EXPECT_TRUE(mm.width() > 0 && mm.width() <= 1000 && mm.height() > 0 && mm.height() <= 1000)
                << mm.width() << " x " << mm.height();
            // Damage can rename or drop an object and still leave a readable label, so a text is
            // set only on the names found.
            for (const char *nom : noms)
                if (moteur.FindObject(QLatin1String(nom)))
                    moteur.SetObjectText(QLatin1String(nom), QStringLiteral("000042003"));
            image.fill(Qt::white);
            QPainter p(&image);
            // The pixels are not examined: what counts is that a damaged but accepted label can be
            // drawn to the end.
            moteur.Dessine(p, QRectF(image.rect()));
        } else {
            ++refuses;
            EXPECT_TRUE(moteur.ErrorText().startsWith(QStringLiteral("Le fichier « %1 » ").arg(chemin)))
                << moteur.ErrorText().toStdString();
            // An empty size and no known object show that the intact label opened just before has
            // been dropped.
            EXPECT_TRUE(moteur.TailleMm().isEmpty());
            for (const char *nom : noms)
                EXPECT_FALSE(moteur.FindObject(QLatin1String(nom))) << nom;
        }
    }
    // Both outcomes must occur often among the 3000 rounds, or one branch of checks would pass
    // almost unexercised.
    EXPECT_GT(ouverts, 300);
    EXPECT_GT(refuses, 300);
}

} // namespace impression_etiquettes_test
