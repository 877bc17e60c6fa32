/*
 * Prints pupils' names side by side on narrow strips, in a format picked by radio button, and
 * draws a mock-up of that format. A print request sends out an offer; the choice that comes back
 * is turned into a list of pupils, cut into strips and passed as tree items to the list report
 * with the format's template. The number of names per strip ties the two halves together: it cuts
 * the strips and must equal the number of slots in the template, whose memos read the fields
 * NomPrenomEleve1, NomPrenomEleve2 and so on. Without a school year nothing is printed.
 */
#include "documents/ui/Frm_Languette.h"

#include "core/ConstantLists.h"
#include "documents/ReportFields.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// No text nearer the sheet's edge than this (10 mm), whatever the strip's
// own margin: printers do not print closer.
constexpr double kLanguetteBordTexte = 10 * 3.6;
// The text's inset inside its memo, the report engine's.
constexpr double kLanguetteRetraitTexte = 2;

// A strip of the templates: `slots` frames side by side over `width` units,
// 6 mm high, the strips 2 mm apart, on A4 with the given margins. The
// frames keep the strip's size; the names of the outer slots are inset so
// that their text stays 10 mm off the sheet's edges.
QByteArray LanguetteTemplate(const QString &orientation, double left, double width, int slots)
{
    const double slotWidth = width / slots;
    // The large formats have a left margin of 21.6, so the inset is 36 - 21.6 - 2 = 12.4 units.
    // The small format's margin of 140.4 would make it negative, hence the floor at 0: its names
    // already stand far enough from the edge.
    const double inset = std::max(0.0, kLanguetteBordTexte - left - kLanguetteRetraitTexte);
    QStringList views;
    for (int slot = 1; slot <= slots; ++slot) {
        const double x = (slot - 1) * slotWidth;
        // With 4 slots over 1026 units a slot is 256.5 wide: the first name starts at 12.4 and the
        // last one ends at 1026 - 12.4 = 1013.6. The two edges are tested apart, so a single slot
        // is inset on both sides and its name gets 1001.2 units.
        const double textLeft = slot == 1 ? x + inset : x;
        const double textRight = slot == slots ? x + slotWidth - inset : x + slotWidth;
        views << QStringLiteral(R"({"type": "rectangle", "name": "Cadre%1", "x": %2, "y": 0, "width": %3,
             "height": 21.6, "lineWidth": 1})")
                     .arg(slot)
                     .arg(x)
                     .arg(slotWidth);
        views << QStringLiteral(R"({"type": "memo", "name": "NomPrenomEleve%1", "x": %2, "y": 0, "width": %3,
             "height": 21.6, "valign": "center",
             "font": {"family": "DejaVu Sans", "size": 10}, "text": "[NomPrenomEleve%1]"})")
                     .arg(slot)
                     .arg(textLeft)
                     .arg(textRight - textLeft);
    }
    // The joined views go in last, so no later arg() call scans them for place markers. The left
    // margin also serves as the right one, which centres the strips on the sheet.
    return QStringLiteral(R"({"title": "Languettes pour dossiers suspendus", "pages": [{"paper": "A4",
        "orientation": "%1", "margins": {"left": %2, "top": 36, "right": %2, "bottom": 36}, "bands": [
        {"type": "masterData", "name": "Languette", "dataset": "MasterDataSet", "height": 28.8,
         "views": [%3]}]}]})")
        .arg(orientation)
        .arg(left)
        .arg(views.join(QStringLiteral(", ")))
        .toUtf8();
}

// 285 mm wide on A4 landscape (297 mm): 6 mm each side.
constexpr double kLanguetteGrandeMarge = 6 * 3.6;
constexpr double kLanguetteGrandeLargeur = 285 * 3.6;
// 132 mm wide, centred on A4 portrait (210 mm).
constexpr double kLanguettePetiteMarge = 39 * 3.6;
constexpr double kLanguettePetiteLargeur = 132 * 3.6;

} // namespace

// Walks the pupils once, with k as the running place within the class. With 4 names a strip, five
// pupils of one class and then two of another give three strips: four names, one name, two names.
// The pupils must not be null, which ElevesLanguettes sees to.
QList<TLanguette> ConstruitLanguettes(const QList<TEleve *> &eleves, int parLanguette)
{
    QList<TLanguette> languettes;
    const int n = parLanguette < 1 ? 1 : parLanguette;
    int k = 0;
    const TClasse *classePrecedente = nullptr;
    for (TEleve *eleve : eleves) {
        ++k;
        // The very first pupil is not a change of class, although classePrecedente is still null
        // then. Classes are compared by address, so pupils of one class must follow each other to
        // share strips.
        const bool autreClasse = !languettes.isEmpty() && eleve->Classe != classePrecedente;
        if (autreClasse)
            k = 1;
        // With one name a strip k % n is 0 for every k and would not open a strip by itself, hence
        // the separate n == 1 test.
        if (languettes.isEmpty() || k % n == 1 || autreClasse || n == 1)
            languettes.append({eleve->GetNomMajuscule(), {}});
        // Slots count from 1: with n = 4, k = 5 gives slot 1 of a new strip, and k = 8 gives
        // remainder 0, which stands for slot 4.
        const int slot = k % n == 0 ? n : k % n;
        AddReportField(languettes.last().Champs, QStringLiteral("NomPrenomEleve%1").arg(slot),
                       eleve->GetNomPrenom());
        classePrecedente = eleve->Classe;
    }
    return languettes;
}

QList<TEleve *> ElevesLanguettes(const TEcole &ecole, const QStringList &clesClasses, const QStringList &ids)
{
    QList<TEleve *> eleves;
    for (const QString &cle : clesClasses)
        if (const TClasse *classe = ecole.GetClasseByKey(cle))
            for (int i = 0; i < classe->NbEleves(); ++i)
                if (TEleve *eleve = classe->GetEleve(i); eleve && !eleve->FlgSortie)
                    eleves << eleve;
    for (const QString &id : ids) {
        // An identifier that is not a number leaves ok false and is skipped without a look-up;
        // otherwise it would be looked up as pupil 0.
        bool ok = false;
        const int eleveId = id.toInt(&ok);
        if (TEleve *eleve = ok ? ecole.GetEleveById(eleveId) : nullptr)
            eleves << eleve;
    }
    return eleves;
}

TFrmLanguette::TFrmLanguette(QWidget *parent)
    : QWidget(parent), lblTitre(new QLabel(QStringLiteral("Languettes pour dossiers suspendus"), this)),
      rbGrand(new QRadioButton(QStringLiteral("Grand format - (285mm x 6mm) - 4 élèves"))),
      rbPetit(new QRadioButton(QStringLiteral("Petit format - 2 colonnes (132mm x 6mm)"))),
      rbGrand1Eleve(new QRadioButton(QStringLiteral("Grand format - (285mm x 6mm) - 1 élève"))),
      imgApercu(new QLabel(this))
{
    setObjectName(QStringLiteral("FrmLanguette"));
    setWindowTitle(QStringLiteral("Languettes pour dossiers suspendus"));
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont titre = lblTitre->font();
    titre.setBold(true);
    titre.setPointSize(titre.pointSize() + 4);
    lblTitre->setFont(titre);

    auto *formats = new QGroupBox(QStringLiteral("Format des languettes"), this);
    auto *formatsLayout = new QVBoxLayout(formats);
    // The buttons were made without a parent. Sharing the group box as parent is what makes them
    // exclude each other; the toggled signal also comes from the button being switched off, so the
    // mock-up is drawn for the one switched on.
    for (QRadioButton *rb : {rbGrand, rbPetit, rbGrand1Eleve}) {
        rb->setParent(formats);
        formatsLayout->addWidget(rb);
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                DessineApercu();
        });
    }
    rbGrand->setObjectName(QStringLiteral("rbGrand"));
    rbPetit->setObjectName(QStringLiteral("rbPetit"));
    rbGrand1Eleve->setObjectName(QStringLiteral("rbGrand1Eleve"));

    imgApercu->setObjectName(QStringLiteral("imgApercu"));
    auto *aide =
        new QLabel(QStringLiteral("Choisissez le format, puis imprimez : l'assistant d'impression propose "
                                  "les classes et les élèves."),
                   this);
    aide->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitre);
    layout->addWidget(formats);
    layout->addWidget(imgApercu);
    layout->addWidget(aide);
    layout->addStretch();

    // Comes last because it fires toggled, which draws the first mock-up: the connections and
    // imgApercu must exist by then.
    rbGrand->setChecked(true);
}

TFrmLanguette::~TFrmLanguette() = default;

void TFrmLanguette::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

// Must agree with Modele about the format: strips cut for 4 names and printed on a template with 2
// slots would lose the names of slots 3 and 4.
int TFrmLanguette::NomsParLanguette() const
{
    if (rbGrand->isChecked())
        return 4;
    if (rbGrand1Eleve->isChecked())
        return 1;
    return 2;
}

QByteArray TFrmLanguette::Modele() const
{
    if (rbGrand->isChecked())
        return ModeleGrand();
    if (rbGrand1Eleve->isChecked())
        return ModeleGrand1Eleve();
    return ModelePetit();
}

QByteArray TFrmLanguette::ModeleGrand()
{
    return LanguetteTemplate(QStringLiteral("landscape"), kLanguetteGrandeMarge, kLanguetteGrandeLargeur, 4);
}

QByteArray TFrmLanguette::ModelePetit()
{
    return LanguetteTemplate(QStringLiteral("portrait"), kLanguettePetiteMarge, kLanguettePetiteLargeur, 2);
}

QByteArray TFrmLanguette::ModeleGrand1Eleve()
{
    return LanguetteTemplate(QStringLiteral("landscape"), kLanguetteGrandeMarge, kLanguetteGrandeLargeur, 1);
}

// Three strips of the chosen format, to scale, with sample names.
void TFrmLanguette::DessineApercu()
{
    // Both sizes share one scale: 285 mm is drawn 420 pixels wide, so the small format's 132 mm
    // come to about 194.5 pixels. Two names a strip is what marks the small format here.
    const int n = NomsParLanguette();
    const double largeur = n == 2 ? 420.0 * 132 / 285 : 420.0;
    QPixmap image(440, 90);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    const QStringList exemples = {
        QStringLiteral("DUPONT Léa"),   QStringLiteral("MARTIN Marc"),  QStringLiteral("LEROY Emma"),
        QStringLiteral("PETIT Hugo"),   QStringLiteral("LAMBERT Zoé"),  QStringLiteral("MERTENS Louis"),
        QStringLiteral("JACOBS Nora"),  QStringLiteral("WILLEMS Théo"), QStringLiteral("DUBOIS Chloé"),
        QStringLiteral("PEETERS Adam"), QStringLiteral("SIMON Jade"),   QStringLiteral("MAES Lucas")};
    // Runs on from strip to strip: 3 strips of 4 names use the 12 samples once each, and the
    // modulo keeps the index in range if more were drawn.
    int exemple = 0;
    for (int ligne = 0; ligne < 3; ++ligne) {
        const QRectF bande(10, 10 + ligne * 26, largeur, 16);
        const double slot = largeur / n;
        for (int s = 0; s < n; ++s) {
            const QRectF cadre(bande.left() + s * slot, bande.top(), slot, bande.height());
            painter.drawRect(cadre);
            painter.drawText(cadre.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             exemples[exemple++ % exemples.size()]);
        }
    }
    // The painter must let go of the pixmap before the label takes it.
    painter.end();
    imgApercu->setPixmap(image);
}

void TFrmLanguette::OffreImpression()
{
    TPrintOfferMessage offre;
    offre.ChooseClasses = true;
    offre.ChooseStudents = true;
    offre.SelectedId = 0;
    // Names this window as the sender of the offer; the choice comes back to customEvent as a
    // TPrintChoiceMessage.
    offre.Sender = this;
    SendToAllWindows(offre);
}

void TFrmLanguette::Imprime(const TPrintChoiceMessage &choix)
{
    if (!m_ecole)
        return;
    const QList<TEleve *> eleves = ElevesLanguettes(*m_ecole, choix.SelectionTexts(), choix.Students);
    // The tree only carries the records to the report and is not shown. It is declared before the
    // report, so it is destroyed after it and outlives any reading of the items.
    QTreeWidget arbre(this);
    arbre.hide();
    for (const TLanguette &languette : ConstruitLanguettes(eleves, NomsParLanguette()))
        AddReportItem(&arbre, nullptr, languette.Texte, languette.Champs);
    TRapportListe rapport(QStringLiteral("Languettes pour dossiers suspendus"), Modele(), &arbre);
    rapport.ShowReport();
}

void TFrmLanguette::customEvent(QEvent *event)
{
    if (const TPrintChoiceMessage *choix = TPrintChoiceMessage::FromEvent(event)) {
        Imprime(*choix);
        return;
    }
    switch (static_cast<int>(event->type())) {
    case MSG_IMPRESSION:
        OffreImpression();
        break;
    case MSG_ANNEE_CHANGEE:
        // The pointer to the former year is replaced at once, so that a later print does not go
        // through it.
        if (TFrmMain *main = TFrmMain::Instance())
            m_ecole = main->Ecole();
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

void RegisterLanguetteCommand()
{
    TModuleCommand command;
    command.Module = kModuleSignaletique;
    command.ObjectName = QStringLiteral("btnLanguettes");
    command.Caption = QStringLiteral("Languettes pour dossiers suspendus");
    command.Action = [](TFrmMain &main) {
        main.DockModuleForm([](QWidget *parent) { return new TFrmLanguette(parent); }, 0);
        // The cast gives null when the docked window is not of this kind, and then there is
        // nothing to hand the year to.
        auto *form = qobject_cast<TFrmLanguette *>(main.DockedForm());
        if (!form)
            return;
        form->SetEcole(main.Ecole());
        form->show();
    };
    RegisterModuleCommand(std::move(command));
}
