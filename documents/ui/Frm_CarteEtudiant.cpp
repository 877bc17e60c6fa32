/*
 * Shows the selected pupil's card, prints cards for chosen classes or pupils, and registers the
 * two commands that open the card windows. Window messages drive it through customEvent: a
 * selection sets m_eleve and redraws the preview, a print request broadcasts the list of
 * printouts, and the wizard's choice comes back to Imprimer as an index into that list. Imprimer
 * builds a separate card on the hidden paninv, so a print leaves the card on screen alone.
 * SetEcole has to come before a print, since Imprimer does nothing without a year.
 */
#include "documents/ui/Frm_CarteEtudiant.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/CardModel.h"
#include "documents/ui/CardLayouts.h"
#include "documents/ui/Class_Carte.h"
#include "documents/ui/Frm_Carte.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

// The grey behind the shown card (a 0x00BBGGRR value).
constexpr int kCarteEtudiantHostColour = 10658466;

// Indexes of the printouts.
enum CarteEtudiantPrintout {
    // These values are positions in PrintoutTitles, and Imprimer compares the wizard's ReportIndex
    // with them. A title added, removed or moved there needs the same change here, or a choice
    // would start another printout.
    kCarteEtudiantTous = 0,
    kCarteEtudiantAvecSortie = 1,
    kCarteEtudiantSansSortie = 2,
    kCarteEtudiantSortiesParticulieres = 3,
    kCarteEtudiantDocuCard = 4,
    kCarteEtudiantMembershipCard = 5,
    kCarteEtudiantPremiumA4 = 6,
    kCarteEtudiantLetter6 = 7,
    kCarteEtudiantLetter8 = 8,
    kCarteEtudiantMiniBadges = 9,
};

// The mini badge's sizes in report units (3.6 a millimetre): a bank card
// cut in three mini cards of 28.5 x 54 mm, side by side.
constexpr double kCarteEtudiantMiniWidth = 102.6;
constexpr double kCarteEtudiantBadgeHeight = 194.4;
// 18 units are 5 mm of empty paper under a badge: the band is 194.4 + 18 = 212.4 high, so
// consecutive records don't touch.
constexpr double kCarteEtudiantBadgeGap = 18;

QJsonObject CarteEtudiantBadgeView(const QString &type, const QString &name, double x, double y, double width,
                                   double height)
{
    return QJsonObject{{QStringLiteral("type"), type},   {QStringLiteral("name"), name},
                       {QStringLiteral("x"), x},         {QStringLiteral("y"), y},
                       {QStringLiteral("width"), width}, {QStringLiteral("height"), height}};
}

// Builds the report from the inside out: views, then band, page and model. Appending to a
// QJsonArray copies the object, so a view must be complete before it is appended; a later change
// to it would not reach the report.
QByteArray CarteEtudiantBadgeTemplate()
{
    QJsonArray views;
    for (int k = 1; k <= 3; ++k) {
        // The left edges of the three mini cards are 0, 102.6 and 205.2.
        const double x = (k - 1) * kCarteEtudiantMiniWidth;
        const QString n = QString::number(k);
        // The code along the mini card, the name across its foot.
        QJsonObject code = CarteEtudiantBadgeView(QStringLiteral("barcode"), QStringLiteral("CodeBarre") + n,
                                                  x + 31, 6, 40, 140);
        // The number ties the view to its pupil: for k = 2 the text is [Matricule2], the field
        // PrintMiniBadges fills from the second pupil of a group. The names must stay the same on
        // both sides.
        code[QStringLiteral("text")] = QStringLiteral("[Matricule%1]").arg(k);
        code[QStringLiteral("symbology")] = QStringLiteral("Codebar");
        code[QStringLiteral("rotation")] = 270;
        code[QStringLiteral("showText")] = false;
        // A mini card without matricule has no bar code.
        code[QStringLiteral("hideWhenEmpty")] = true;
        views.append(code);
        // The name box is 102.6 - 6 = 96.6 wide, 3 units in from either side, and starts 4 units
        // below the bar code, which ends at 6 + 140 = 146. Its height of 194.4 - 156 = 38.4 ends
        // it at 188.4, 6 units above the badge's edge.
        QJsonObject nom =
            CarteEtudiantBadgeView(QStringLiteral("memo"), QStringLiteral("Nom") + n, x + 3, 150,
                                   kCarteEtudiantMiniWidth - 6, kCarteEtudiantBadgeHeight - 156);
        nom[QStringLiteral("text")] = QStringLiteral("[Nom%1] [Prenom%1]").arg(k);
        nom[QStringLiteral("font")] =
            QJsonObject{{QStringLiteral("family"), QStringLiteral("Arial")}, {QStringLiteral("size"), 8}};
        nom[QStringLiteral("frame")] = QJsonObject{{QStringLiteral("sides"), QStringLiteral("all")},
                                                   {QStringLiteral("width"), 1},
                                                   {QStringLiteral("colour"), QStringLiteral("#000000")}};
        nom[QStringLiteral("align")] = QStringLiteral("center");
        nom[QStringLiteral("wordWrap")] = true;
        views.append(nom);
    }
    // One record of this band is a whole badge, so the data of its three pupils must sit together
    // in that record under numbered fields.
    const QJsonObject band{{QStringLiteral("type"), QStringLiteral("masterData")},
                           {QStringLiteral("name"), QStringLiteral("MasterData1")},
                           {QStringLiteral("dataset"), QStringLiteral("MasterDataSet")},
                           {QStringLiteral("height"), kCarteEtudiantBadgeHeight + kCarteEtudiantBadgeGap},
                           {QStringLiteral("views"), views}};
    const QJsonObject page{{QStringLiteral("paper"), QStringLiteral("A4")},
                           {QStringLiteral("orientation"), QStringLiteral("portrait")},
                           {QStringLiteral("margins"), 36},
                           {QStringLiteral("bands"), QJsonArray{band}}};
    const QJsonObject modele{{QStringLiteral("name"), QStringLiteral("BadgeSecable")},
                             {QStringLiteral("pages"), QJsonArray{page}}};
    return QJsonDocument(modele).toJson(QJsonDocument::Compact);
}

// The pupil's code on a badge: MATRICULE, else CTI_ID.
QString CarteEtudiantBadgeMatricule(const TEleve &eleve)
{
    // Blanks alone count as empty: a MATRICULE of three spaces with a CTI_ID of " 42 " gives "42".
    // When both are blank the result is empty, which hides the bar code.
    return eleve.MATRICULE.trimmed().isEmpty() ? eleve.CTI_ID.trimmed() : eleve.MATRICULE.trimmed();
}

} // namespace

TFrmCarteEtudiant::TFrmCarteEtudiant(QWidget *parent)
    : QWidget(parent), lblTitre(new QLabel(QStringLiteral("Carte d'étudiant"), this)),
      pantest(new QFrame(this)), paninv(new QFrame(this)), BadgeTree(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("FrmCarteEtudiant"));
    setWindowTitle(QStringLiteral("Carte d'étudiant"));
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont titre = lblTitre->font();
    titre.setBold(true);
    titre.setPointSize(12);
    lblTitre->setFont(titre);
    pantest->setObjectName(QStringLiteral("pantest"));
    pantest->setFrameShape(QFrame::NoFrame);
    // The largest card the designer allows, 100 x 100 mm.
    pantest->setMinimumSize(300, 300);
    pantest->hide();
    paninv->setObjectName(QStringLiteral("paninv"));
    // paninv and BadgeTree are only holders, for the card that prints and for the badge records,
    // so they stay hidden and out of the layout.
    paninv->hide();
    BadgeTree->setObjectName(QStringLiteral("BadgeTree"));
    BadgeTree->hide();
    // The school's own logo heads the letter above the one-card stocks.
    Image2 = GlobalParams.Logo;

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitre);
    layout->addWidget(pantest, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
}

TFrmCarteEtudiant::~TFrmCarteEtudiant() = default;

const QStringList &TFrmCarteEtudiant::PrintoutTitles()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList titles = {
        QStringLiteral("Imprimer les cartes d'étudiant"),
        QStringLiteral("Imprimer les cartes d'étudiant avec autorisation de sortie"),
        QStringLiteral("Imprimer les cartes d'étudiant sans autorisation de sortie"),
        QStringLiteral("Imprimer les cartes d'étudiant avec autorisations particulières"),
        QStringLiteral("Impression Carte Xerox - DocuCard - 1 carte par page"),
        QStringLiteral("Impression Carte Xerox - Membership Card - 1 carte par page"),
        QStringLiteral("Impression Carte Xerox - Premium NeverTear A4 - 8 carte par page"),
        QStringLiteral("Impression Carte Xerox - Letter - 6 carte par page"),
        QStringLiteral("Impression Carte Xerox - Letter - 8 carte par page"),
        QStringLiteral("Impression Badge plastique sécable en 3 minicartes perforées à droite"),
    };
    return titles;
}

const QByteArray &TFrmCarteEtudiant::BadgeSecable()
{
    static const QByteArray modele = CarteEtudiantBadgeTemplate();
    return modele;
}

void TFrmCarteEtudiant::ShowStudentCard()
{
    if (!m_eleve)
        return;
    QImage photo;
    LoadCardPhoto(*DataModule1->DBItm, m_eleve->ELEVE_ID, photo);
    const bool fondamental = m_eleve->IsClasseFondamentale();
    // Without a stored picture the card has no background.
    QImage fond;
    // The same image numbers as TFrmCarte::BackgroundImageId, so the preview shows the picture the
    // designer edits for this level.
    DataModule1->LoadSchoolImage(fondamental ? 4 : 1, fond);
    // Set even when the picture is null, so Background() can tell a pupil without a background
    // from no pupil shown yet.
    m_background = fond;
    ImgBackGround = fond;

    // The previous pupil's card goes: one card at a time.
    delete m_hoteCarte;
    // Qt doesn't show a child added to a parent that is already visible, hence the explicit show()
    // at the end.
    auto *hote = new QFrame(pantest);
    m_hoteCarte = hote;
    hote->setObjectName(QStringLiteral("panCarte"));
    TCarte carte(hote, 0, 0, photo, fond, fondamental);
    if (!carte.IsValid) {
        delete hote;
        // Destroying the card leaves its panel on paninv, so the guard deletes it on every way
        // out, the early returns included. Without it a hidden panel would stay behind after each
        // print.
        m_hoteCarte = nullptr;
        return;
    }
    hote->setFrameShape(QFrame::NoFrame);
    // Without this Qt would not paint the palette's grey behind the card.
    hote->setAutoFillBackground(true);
    QPalette grey = hote->palette();
    grey.setColor(QPalette::Window, CardColour(kCarteEtudiantHostColour));
    hote->setPalette(grey);
    // The preview draws 3 pixels a millimetre: a card of 86 x 54 mm takes 258 x 162 pixels, and
    // the largest one just fits the 300 x 300 of pantest.
    hote->setGeometry(0, 0, carte.CardWidth * 3, carte.CardHeight * 3);
    const TCardSettings settings = ReadCardSettings(*DataModule1->DBItm);
    carte.ShowBorder(settings.formatCarte != 1);
    carte.ShowStudent(*m_eleve, settings.couleurSortie);
    // The card goes; its mock-up stays on the host.
    hote->show();
}

void TFrmCarteEtudiant::KeepExitKind(int kind, QStringList &ids) const
{
    std::vector<int> eleves;
    eleves.reserve(ids.size());
    for (const QString &id : ids)
        eleves.push_back(id.toInt());
    // The results are matched to the identifiers by position, so both lists must keep the same
    // order.
    const std::vector<TCardPupilData> donnees = LoadCardPupilData(*DataModule1->DBItm, eleves, false);
    // Going backwards keeps the lower positions aligned while entries are removed. With
    // identifiers 10, 11, 12 of kinds 1, 0, 1 and kind 1 wanted, only position 1 goes, leaving 10
    // and 12. A pupil unknown to the year, or without loaded data, is removed too; without a year
    // the list ends up empty.
    for (int i = int(ids.size()) - 1; i >= 0; --i) {
        const bool connu = m_ecole && m_ecole->GetEleveById(eleves[size_t(i)]) && size_t(i) < donnees.size();
        if (!connu || donnees[size_t(i)].exitKind != kind)
            ids.removeAt(i);
    }
}

void TFrmCarteEtudiant::PrintMiniBadges(const QList<TEleve *> &eleves, const QByteArray &templateJson)
{
    BadgeTree->clear();
    TRapport rapport(QStringLiteral("Mini Badge Perforé "), templateJson, BadgeTree);
    const TCardSettings settings = ReadCardSettings(*DataModule1->DBItm);
    rapport.SetVariable(QStringLiteral("AnneeScolaire"),
                        m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString());
    rapport.SetVariable(QStringLiteral("NomEcole"), settings.nomEcole);
    // Seven pupils make three badges, of 3, 3 and 1; the inner limit stops the last one from
    // reading past the list. A record is labelled with its first pupil's name.
    for (int i = 0; i < eleves.size(); i += 3) {
        QTreeWidgetItem *badge = AddReportItem(BadgeTree, nullptr, eleves[i]->GetNomPrenom());
        for (int k = 0; k < 3 && i + k < eleves.size(); ++k) {
            const TEleve &eleve = *eleves[i + k];
            const QString n = QString::number(k + 1);
            SetReportItemField(badge, QStringLiteral("Nom") + n, eleve.GetNomMajuscule());
            SetReportItemField(badge, QStringLiteral("Prenom") + n, eleve.PRENOM);
            // An empty matricule leaves the field out: its bar code is hidden.
            SetReportItemField(badge, QStringLiteral("Matricule") + n, CarteEtudiantBadgeMatricule(eleve));
        }
    }
    rapport.ShowReport();
}

void TFrmCarteEtudiant::OffrirImpression()
{
    TPrintOfferMessage offre;
    offre.Reports = PrintoutTitles();
    offre.ChooseClasses = true;
    offre.ChooseStudents = true;
    // 0 stands for no selected pupil.
    offre.SelectedId = m_eleve ? m_eleve->ELEVE_ID : 0;
    offre.Sender = this;
    SendToAllWindows(offre);
}

void TFrmCarteEtudiant::Imprimer(const TPrintChoiceMessage &choix)
{
    if (!m_ecole)
        return;
    const bool avecClasses = !choix.Selection.isEmpty();
    // When classes are chosen, their pupils are the ones printed; otherwise the pupils picked one
    // by one.
    QStringList ids = avecClasses ? choix.ClassStudents : choix.Students;
    bool fondamental = false;
    // The first class or pupil decides the level for the whole print. With two layouts a mixed
    // choice is refused below; with one layout it goes on, and all the cards take this level's
    // background.
    if (avecClasses) {
        const TClasse *classe = m_ecole->GetClasseByKey(choix.Selection.constFirst().first);
        fondamental = classe && classe->IsFondamental();
    } else if (!ids.isEmpty()) {
        const TEleve *eleve = m_ecole->GetEleveById(ids.constFirst().toInt());
        fondamental = eleve && eleve->IsClasseFondamentale();
    }

    // This list serves only the check for mixed levels; the cards are printed from ids. Pupils of
    // a class whose FlgSortie is set don't count in it.
    QList<TEleve *> eleves;
    for (const QString &cle : choix.SelectionTexts()) {
        const TClasse *classe = m_ecole->GetClasseByKey(cle);
        if (!classe)
            continue;
        for (int i = 0; i < classe->NbEleves(); ++i)
            if (TEleve *eleve = classe->GetEleve(i); eleve && !eleve->FlgSortie)
                eleves << eleve;
    }
    for (const QString &id : choix.Students)
        if (TEleve *eleve = m_ecole->GetEleveById(id.toInt()))
            eleves << eleve;
    const TCardSettings settings = ReadCardSettings(*DataModule1->DBItm);
    if (settings.deuxModeles && ListMixesLevels(eleves)) {
        ShowWarning(CardMixedLevelsMessage());
        return;
    }

    // The printed pupils' level gives the background, whoever is on screen.
    QImage fond;
    DataModule1->LoadSchoolImage(fondamental ? 4 : 1, fond);
    TCarte carte(paninv, 1, 1, QImage(), fond, fondamental);
    const auto libere = qScopeGuard([&carte] { delete carte.CardPanel; });
    if (!carte.IsValid)
        return;
    // The question is asked only when the bar code is too narrow, and a refusal stops before any
    // page is made.
    if (!carte.IsBarcodeWideEnough() && !AskNarrowBarcodeContinue())
        return;

    // The three exit printouts only shorten ids here, then print through the default branch of the
    // second switch like the full set. The mini badges have their own report and leave at once.
    switch (choix.ReportIndex) {
    case kCarteEtudiantAvecSortie:
        KeepExitKind(1, ids);
        break;
    case kCarteEtudiantSansSortie:
        KeepExitKind(0, ids);
        break;
    case kCarteEtudiantSortiesParticulieres:
        KeepExitKind(2, ids);
        break;
    case kCarteEtudiantMiniBadges: {
        TEleveLines lignes;
        m_ecole->GetElevesSelection(choix.Students, choix.SelectionTexts(), lignes);
        QList<TEleve *> badges;
        for (const auto &ligne : lignes)
            badges << ligne.second;
        PrintMiniBadges(badges, BadgeSecable());
        return;
    }
    default:
        break;
    }

    // Declared at this level so that a preview created here lives until the modal display is over.
    // A preview given by SetApercu comes first, then the program's own, and a new one is made only
    // when there is neither.
    std::unique_ptr<TFrmApercu> propre;
    TFrmApercu *apercu = m_apercu ? m_apercu : FrmApercu();
    if (!apercu) {
        propre = std::make_unique<TFrmApercu>(window());
        apercu = propre.get();
    }
    TPagePrinter &prn = apercu->PagePrinter();
    TCardLogEntries imprimees;
    switch (choix.ReportIndex) {
    case kCarteEtudiantDocuCard:
        imprimees = carte.PrintDocuCard(prn, ids, *m_ecole, true, Image2);
        break;
    case kCarteEtudiantMembershipCard:
        imprimees = carte.PrintMembershipCard(prn, ids, *m_ecole, true, Image2);
        break;
    case kCarteEtudiantPremiumA4:
        imprimees = carte.PrintPremiumA4(prn, ids, *m_ecole, true);
        break;
    case kCarteEtudiantLetter6:
        imprimees = carte.PrintLetter6(prn, ids, *m_ecole, true);
        break;
    case kCarteEtudiantLetter8:
        imprimees = carte.PrintLetter8(prn, ids, *m_ecole, true);
        break;
    default:
        imprimees = carte.PrintCards(prn, ids, *m_ecole, true, settings.couleurSortie);
        break;
    }
    // Logged once a print job of these pages ends; also shows the pages.
    RegisterCardLogs(*apercu, std::move(imprimees));
    ShowModal(*apercu);
}

void TFrmCarteEtudiant::customEvent(QEvent *event)
{
    // The cast is used only for a pupil selection, where the event is known to carry a pupil;
    // other events must not be read through it.
    auto *message = static_cast<TWindowMessage *>(event);
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE:
        m_eleve = message->WParamAs<TEleve>();
        if (m_eleve) {
            ShowStudentCard();
            pantest->show();
        } else {
            pantest->hide();
        }
        break;
    // A class has no single card to show, and forgetting the pupil also keeps the next print offer
    // from preselecting one.
    case MSG_CLASSE_SELECTIONNEE:
        m_eleve = nullptr;
        pantest->hide();
        break;
    case MSG_IMPRESSION:
        OffrirImpression();
        break;
    case MSG_CHOIX_IMPRESSION:
        if (const TPrintChoiceMessage *choix = TPrintChoiceMessage::FromEvent(event))
            Imprimer(*choix);
        break;
    case MSG_ANNEE_CHANGEE:
        // The main window has freed the year, and the pupil with it.
        m_ecole = TFrmMain::Instance() ? TFrmMain::Instance()->Ecole() : nullptr;
        m_eleve = nullptr;
        pantest->hide();
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

void RegisterCardCommands()
{
    TModuleCommand definition;
    definition.Module = int(ModulesDroits.indexOf(QStringLiteral("Etablissement")));
    definition.ObjectName = QStringLiteral("btnDefinitionCarte");
    definition.Caption = QStringLiteral("Définition de la carte d'étudiant");
    definition.Action = [](TFrmMain &main) {
        // The result tells whether the window was newly made. One that was already docked keeps
        // its level, but still takes the current year below.
        const bool nouvelle = main.DockModuleForm([](QWidget *parent) { return new TFrmCarte(parent); }, 0);
        auto *form = qobject_cast<TFrmCarte *>(main.DockedForm());
        if (!form)
            return;
        form->SetEcole(main.Ecole());
        // The level is chosen once, before the card is made at the first showing.
        if (nouvelle)
            form->SetFondamental(main.ModeFondamental());
        form->show();
    };
    RegisterModuleCommand(std::move(definition));

    TModuleCommand cartes;
    cartes.Module = kModuleSignaletique;
    cartes.ObjectName = QStringLiteral("btnCartesEtudiants");
    cartes.Caption = QStringLiteral("Cartes d'étudiants");
    cartes.Action = [](TFrmMain &main) {
        main.DockModuleForm([](QWidget *parent) { return new TFrmCarteEtudiant(parent); }, 0);
        // The cast gives null when nothing, or another kind of window, is docked; the command then
        // stops.
        auto *form = qobject_cast<TFrmCarteEtudiant *>(main.DockedForm());
        if (!form)
            return;
        // Given on each run, since the docked window may be an earlier one.
        form->SetEcole(main.Ecole());
        // The window hears of the pupil or class selected in the tree at once.
        main.ReplaySelection();
        form->show();
    };
    RegisterModuleCommand(std::move(cartes));
}
