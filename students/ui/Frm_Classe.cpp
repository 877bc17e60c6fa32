/*
 * Shows the pupils of a class or group as a wall of captioned photos and prints the same kind of
 * album, six pupils to a row. Window messages drive it through customEvent: a selection leads to
 * the shared list GlobalVar.ElevesGroupe, from which BuildAlbum makes the frames and LayoutAlbum
 * places them. Printing takes two messages, one answered by an offer of choices and a later one
 * that brings the choice to Imprime. That choice becomes a hidden tree whose fields and photos
 * feed the report template. The pupil and class pointers belong to the loaded year and are dropped
 * when it changes.
 */
#include "students/ui/Frm_Classe.h"

#include "core/GlobalRecords.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/CadrePhoto.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Sets the number of pupils in a tree row, of frames in the template and of valid picture numbers,
// so the three stay in step. The frame width of 87 and the centring depend on it too.
constexpr int kAlbumParLigne = 6;
constexpr int kAlbumRolePhoto = Qt::UserRole + 60; // + place 0..5
constexpr int kAlbumTriProfesseur = 4;             // the main tree's teacher-group display

// Place 0 has no suffix and the others count from 2: NomEleve, NomEleve2, up to NomEleve6. The
// tree fields and the template's bracketed names both come from here and must agree.
QString AlbumSuffixe(int place)
{
    return place == 0 ? QString() : QString::number(place + 1);
}

// The report builder with the six photo places of a row.
class TAlbumRapport : public TRapport
{
public:
    using TRapport::TRapport;

protected:
    // The base class runs first, so the row's photo has the last word on the picture. It is
    // assigned even when the place has no photo, as a null image.
    void EnterRect(TReportView &view) override
    {
        TRapport::EnterRect(view);
        if (view.kind == TViewKind::Picture && view.name.startsWith(QLatin1String("Picture")))
            view.picture = AlbumPhotoVue(CurrentItem(), view.name);
    }
};

QJsonObject AlbumVue(const QString &type, const QString &nom, double x, double y, double l, double h,
                     const QString &texte = QString())
{
    QJsonObject v{{QStringLiteral("type"), type}, {QStringLiteral("name"), nom}, {QStringLiteral("x"), x},
                  {QStringLiteral("y"), y},       {QStringLiteral("width"), l},   {QStringLiteral("height"), h}};
    // Picture frames pass no text and so get neither a text nor an alignment.
    if (!texte.isEmpty()) {
        v[QStringLiteral("text")] = texte;
        v[QStringLiteral("align")] = QStringLiteral("center");
    }
    return v;
}

} // namespace

// Places the frames from left to right, 18 apart, with 20 between rows. With frames of 100 by 120
// and a width of 400, the left edges are 18, 136 and 254; the next would be 372 and end at 472, so
// the fourth frame goes to (18, 140).
QList<QPoint> DispositionAlbum(int nombre, QSize cadre, int largeur)
{
    QList<QPoint> positions;
    int gauche = 18;
    int rang = 0;
    for (int i = 0; i < nombre; ++i) {
        // The first frame of a row is placed even if the width is too small for it. Without that
        // test, a narrow window would leave an empty row at the top.
        if (gauche != 18 && gauche + cadre.width() > largeur) {
            gauche = 18;
            ++rang;
        }
        positions.append(QPoint(gauche, rang * (cadre.height() + 20)));
        gauche += cadre.width() + 18;
    }
    return positions;
}

// Rebuilds the tree in one of two forms: a section for each class, or, when no class is given, a
// single section made from eleves. With classes present, eleves is not read.
void ConstruitArbreAlbum(QTreeWidget *arbre, const QList<TClasse *> &classes, const QList<TEleve *> &eleves)
{
    arbre->clear();
    const bool parClasses = !classes.isEmpty();
    // A section is a top node carrying its own title, with a child row for each six pupils. An
    // empty list still gives the titled node, without rows.
    auto section = [&](const QString &titre, const QList<TEleve *> &liste) {
        QTreeWidgetItem *noeud = AddReportItem(arbre, nullptr, titre);
        SetReportItemField(noeud, QStringLiteral("NomRapport"), titre);
        // Eight pupils give two rows, starting at 0 and 6; the second holds two pupils and four
        // blank places.
        for (int debut = 0; debut < liste.size(); debut += kAlbumParLigne) {
            QTreeWidgetItem *ligne = AddReportItem(arbre, noeud, liste.at(debut)->GetNomPrenom());
            for (int place = 0; place < kAlbumParLigne; ++place) {
                const QString s = AlbumSuffixe(place);
                const TEleve *eleve = debut + place < liste.size() ? liste.at(debut + place) : nullptr;
                if (!eleve) {
                    // The report prints a blank frame where no pupil is left.
                    for (const char *nom : {"NomEleve", "PrenomEleve", "Grille"})
                        SetReportItemField(ligne, QLatin1String(nom) + s, QStringLiteral(" "));
                    continue;
                }
                SetReportItemField(ligne, QStringLiteral("NomEleve") + s, eleve->GetNomMajuscule());
                SetReportItemField(ligne, QStringLiteral("PrenomEleve") + s, eleve->PRENOM);
                // In a class album the section title already names the class, so only the code is
                // written. Otherwise class "3A" and code "X1" give "3A - X1", and a pupil without
                // a class keeps the code alone.
                const QString grille =
                    parClasses || !eleve->Classe ? eleve->GRILLE_CODE
                                                 : eleve->Classe->GetLibelle() + QStringLiteral(" - ") +
                                                       eleve->GRILLE_CODE;
                SetReportItemField(ligne, QStringLiteral("Grille") + s, grille.isEmpty() ? QStringLiteral(" ") : grille);
                QImage photo;
                // Without a photo the role stays unset, and AlbumPhotoVue then returns a null
                // image for that place.
                if (eleve->GetPhoto(photo))
                    ligne->setData(0, kAlbumRolePhoto + place, photo);
            }
        }
    };
    if (!parClasses) {
        section(QStringLiteral("Album photos élèves"), eleves);
        return;
    }
    // Pupils who have left are kept out of the printed album whatever GlobalVar.AfficherSortis
    // says; that setting only affects the wall on screen.
    for (TClasse *classe : classes) {
        QList<TEleve *> presents;
        for (int i = 0; i < classe->NbEleves(); ++i)
            if (TEleve *e = classe->GetEleve(i); e && !e->FlgSortie)
                presents.append(e);
        section(QStringLiteral("Album photos classe - ") + classe->GetLibelle(), presents);
    }
}

// Finds the photo from the number ending the view's name: "Picture3" reads the role of place 2. A
// number outside 1 to 6, or a tail that is not a number, gives a null image.
QImage AlbumPhotoVue(const QTreeWidgetItem *ligne, const QString &nomVue)
{
    if (!ligne || !nomVue.startsWith(QLatin1String("Picture")))
        return QImage();
    bool ok = false;
    const int numero = nomVue.mid(7).toInt(&ok);
    if (!ok || numero < 1 || numero > kAlbumParLigne)
        return QImage();
    return ligne->data(0, kAlbumRolePhoto + numero - 1).value<QImage>();
}

// Builds the report layout as JSON. Its bracketed names must match the fields set by
// ConstruitArbreAlbum and the variables set by Imprime, and its picture names must suit
// AlbumPhotoVue.
QByteArray ModeleAlbumPhoto()
{
    // Six frames of 87 centred on the printable width of 684.
    const double marge = (684 - kAlbumParLigne * 87) / 2;
    auto police = [](QJsonObject vue, double taille, bool gras) {
        vue[QStringLiteral("font")] = QJsonObject{{QStringLiteral("family"), QStringLiteral("Liberation Sans")},
                                                  {QStringLiteral("size"), taille},
                                                  {QStringLiteral("bold"), gras}};
        return vue;
    };
    QJsonArray entete{
        police(AlbumVue(QStringLiteral("memo"), QStringLiteral("MemoEcole"), 0, 0, 684, 18, QStringLiteral("[NomEcole]")),
               11, true),
        police(AlbumVue(QStringLiteral("memo"), QStringLiteral("MemoAnnee"), 0, 18, 684, 16,
                        QStringLiteral("Année Scolaire [AnneeScolaire]")),
               10, false),
        police(AlbumVue(QStringLiteral("memo"), QStringLiteral("MemoRapport"), 0, 36, 684, 22,
                        QStringLiteral("[NomRapport]")),
               14, true)};
    QJsonArray cadres;
    for (int place = 0; place < kAlbumParLigne; ++place) {
        const QString s = AlbumSuffixe(place);
        // The margin is (684 - 522) / 2 = 81, so the frames start at 81, 168 and so on up to 516.
        // Texts are 84 wide, which leaves 3 between neighbours.
        const double x = marge + place * 87;
        cadres.append(AlbumVue(QStringLiteral("memo"), QStringLiteral("MemoNom") + s, x, 0, 84, 14,
                               QStringLiteral("[NomEleve") + s + QStringLiteral("]")));
        cadres.append(AlbumVue(QStringLiteral("memo"), QStringLiteral("MemoPrenom") + s, x, 14, 84, 14,
                               QStringLiteral("[PrenomEleve") + s + QStringLiteral("]")));
        cadres.append(AlbumVue(QStringLiteral("picture"), QStringLiteral("Picture") + QString::number(place + 1), x + 6,
                               30, 72, 96));
        cadres.append(AlbumVue(QStringLiteral("memo"), QStringLiteral("MemoGrille") + s, x, 128, 84, 14,
                               QStringLiteral("[Grille") + s + QStringLiteral("]")));
    }
    QJsonObject numeroPage = police(AlbumVue(QStringLiteral("memo"), QStringLiteral("NumeroPage"), 0, 6, 684, 16,
                                             QStringLiteral("Page [PAGE#] / [TOTALPAGES]")),
                                    8, false);
    // Replaces the centring that AlbumVue gives to any view with a text.
    numeroPage[QStringLiteral("align")] = QStringLiteral("right");
    // The band heights must hold their views: the header's end at 58 of 60, a row's at 142 of 150,
    // the footer's at 22 of 24. The master band has no height; it stands for the section and asks
    // for a new page.
    const QJsonArray bandes{
        QJsonObject{{QStringLiteral("type"), QStringLiteral("masterData")},
                    {QStringLiteral("name"), QStringLiteral("MasterData1")},
                    {QStringLiteral("dataset"), QStringLiteral("MasterDataSet")},
                    {QStringLiteral("height"), 0},
                    {QStringLiteral("forceNewPage"), true}},
        QJsonObject{{QStringLiteral("type"), QStringLiteral("detailHeader")},
                    {QStringLiteral("name"), QStringLiteral("DetailHeader1")},
                    {QStringLiteral("height"), 60},
                    {QStringLiteral("views"), entete}},
        QJsonObject{{QStringLiteral("type"), QStringLiteral("detailData")},
                    {QStringLiteral("name"), QStringLiteral("DetailData1")},
                    {QStringLiteral("dataset"), QStringLiteral("DetailDataSet")},
                    {QStringLiteral("height"), 150},
                    {QStringLiteral("views"), cadres}},
        QJsonObject{{QStringLiteral("type"), QStringLiteral("pageFooter")},
                    {QStringLiteral("name"), QStringLiteral("PageFooter1")},
                    {QStringLiteral("height"), 24},
                    {QStringLiteral("views"),
                     QJsonArray{numeroPage}}}};
    const QJsonObject page{{QStringLiteral("paper"), QStringLiteral("A4")},
                           {QStringLiteral("orientation"), QStringLiteral("portrait")},
                           {QStringLiteral("margins"), 36},
                           {QStringLiteral("bands"), bandes}};
    return SchoolOrBuiltInTemplate(QStringLiteral("frAlbumPhoto"),
                                   QJsonDocument(QJsonObject{{QStringLiteral("name"), QStringLiteral("frAlbumPhoto")},
                                                             {QStringLiteral("pages"), QJsonArray{page}}})
                                       .toJson(QJsonDocument::Compact));
}

TFrmClasse::TFrmClasse(QWidget *parent)
    : QWidget(parent), sbAlbum(new QScrollArea(this)), panAlbum(new QWidget), ArbreImpression(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("FrmClasse"));
    setWindowTitle(QStringLiteral("Informations Classe"));
    sbAlbum->setObjectName(QStringLiteral("sbAlbum"));
    sbAlbum->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // LayoutAlbum sizes the panel itself, so the scroll area must not resize it. setWidget takes
    // ownership of panAlbum, which is made without a parent.
    sbAlbum->setWidgetResizable(false);
    sbAlbum->setWidget(panAlbum);
    ArbreImpression->setObjectName(QStringLiteral("ArbreImpression"));
    // The tree is never shown to the user; it only holds the data the report reads.
    ArbreImpression->hide();
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(sbAlbum);
    RegisterMessageReceiver(this);
}

// The global pointer is cleared only if it points to this window's own list, which is about to be
// destroyed. A list owned elsewhere is left in place.
TFrmClasse::~TFrmClasse()
{
    if (m_liste && GlobalVar.ElevesGroupe == m_liste.get())
        GlobalVar.ElevesGroupe = nullptr;
}

// Uses the list already shared, if there is one, and otherwise creates one that this window owns.
// Callers may therefore be changing a list that belongs to another owner.
TListeEleves &TFrmClasse::ListePartagee()
{
    if (!GlobalVar.ElevesGroupe) {
        m_liste = std::make_unique<TListeEleves>();
        GlobalVar.ElevesGroupe = m_liste.get();
    }
    return *GlobalVar.ElevesGroupe;
}

void TFrmClasse::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show prepares the window; later ones keep the wall as it stands.
    if (m_montre)
        return;
    m_montre = true;
    m_classe = nullptr;
    m_eleve = nullptr;
    m_elevesImpression = std::make_unique<QList<TEleve *>>();
    m_classesImpression = std::make_unique<QList<TClasse *>>();
    // The list may have been filled before this window was first shown, in which case its wall is
    // built now.
    if (GlobalVar.ElevesGroupe && GlobalVar.ElevesGroupe->Count() > 0)
        BuildAlbum();
}

void TFrmClasse::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutAlbum();
}

// Remakes the frames from the shared list. The scroll area is hidden meanwhile, and pending events
// are processed so that the hiding takes effect before the photos are loaded.
void TFrmClasse::BuildAlbum()
{
    sbAlbum->hide();
    QCoreApplication::processEvents();
    qDeleteAll(m_cadres);
    m_cadres.clear();
    if (const TListeEleves *liste = GlobalVar.ElevesGroupe)
        for (const auto &ligne : liste->Lignes) {
            TEleve *eleve = ligne.second;
            if (!eleve)
                continue;
            auto *cadre = new TCadrePhoto(panAlbum);
            cadre->SetCaption(eleve->GetNomMajuscule());
            cadre->SetCaption2(eleve->PRENOM);
            QImage photo;
            // The result is not tested: a pupil without a photo still gets a frame with his
            // captions.
            eleve->GetPhoto(photo);
            cadre->AssignBitmap(photo);
            // Qt does not show a child added to an already visible parent by itself, hence the
            // explicit call.
            cadre->show();
            m_cadres.append(cadre);
        }
    LayoutAlbum();
    sbAlbum->show();
    QCoreApplication::processEvents();
}

// Moves the existing frames without reloading photos, so it can run at each resize. The panel
// takes the viewport's width and ends at the lowest frame, which sets how far the wall scrolls.
void TFrmClasse::LayoutAlbum()
{
    const int largeur = sbAlbum->viewport()->width();
    const QList<QPoint> positions =
        DispositionAlbum(static_cast<int>(m_cadres.size()), QSize(TCadrePhoto::kLargeur, TCadrePhoto::kHauteur), largeur);
    int bas = 0;
    for (int i = 0; i < m_cadres.size(); ++i) {
        m_cadres.at(i)->move(positions.at(i));
        bas = qMax(bas, positions.at(i).y() + TCadrePhoto::kHauteur);
    }
    panAlbum->resize(largeur, bas);
}

void TFrmClasse::ClasseSelectionnee(TClasse *classe)
{
    const bool sortis = GlobalVar.AfficherSortis;
    // The wall is kept if both the class and the setting for departed pupils are unchanged; a
    // change of the setting alone rebuilds it. A null class leaves everything as it is.
    if (!classe || (classe == m_classe && sortis == m_sortis))
        return;
    TListeEleves &liste = ListePartagee();
    liste.Lignes.clear();
    liste.CodeImplantation = classe->CodeImplantation;
    for (int i = 0; i < classe->NbEleves(); ++i)
        if (TEleve *e = classe->GetEleve(i); e && (!e->FlgSortie || sortis))
            liste.Lignes.append({e->GetNomPrenom(), e});
    BuildAlbum();
    m_classe = classe;
    m_sortis = sortis;
}

// Shows the pupils already in the shared list, without filling it. A missing or empty list hides
// the wall.
void TFrmClasse::GroupeSelectionne()
{
    const TListeEleves *liste = GlobalVar.ElevesGroupe;
    if (!liste || liste->Count() == 0) {
        sbAlbum->hide();
        return;
    }
    TEleve *premier = liste->Lignes.constFirst().second;
    // An earlier empty group may have hidden the wall, and the return below can skip BuildAlbum,
    // which would show it again.
    sbAlbum->show();
    if (premier == m_premierGroupe)
        return;
    BuildAlbum();
    m_premierGroupe = premier;
    // A class selected afterwards is a new wall.
    m_classe = nullptr;
}

// Sends out the choices this window can print, classes and pupils but no period or teachers.
// Nothing is offered while the main window gives a teacher identifier of 0 or more.
void TFrmClasse::OffreImpression()
{
    const TFrmMain *main = TFrmMain::Instance();
    if (main && main->ProfesseurId() >= 0)
        return;
    TPrintOfferMessage offre;
    offre.ChooseClasses = true;
    offre.ChooseStudents = true;
    offre.ChoosePeriod = false;
    offre.ChooseTeachers = false;
    offre.SelectedId = m_eleve ? m_eleve->ELEVE_ID : 0;
    offre.Sender = this;
    SendToAllWindows(offre);
}

void TFrmClasse::Imprime(const TPrintChoiceMessage &choix)
{
    if (!m_ecole)
        return;
    // Normally made at the first show; a print choice can arrive before that.
    if (!m_elevesImpression)
        m_elevesImpression = std::make_unique<QList<TEleve *>>();
    if (!m_classesImpression)
        m_classesImpression = std::make_unique<QList<TClasse *>>();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_elevesImpression->clear();
    m_classesImpression->clear();
    // An identifier unknown to the loaded year is skipped, and so is an unknown class key below.
    for (const QString &id : choix.Students)
        if (TEleve *e = m_ecole->GetEleveById(id.toInt()))
            m_elevesImpression->append(e);
    for (const QString &cle : choix.SelectionTexts())
        if (TClasse *classe = m_ecole->GetClasseByKey(cle)) {
            m_classesImpression->append(classe);
            for (int i = 0; i < classe->NbEleves(); ++i)
                if (TEleve *e = classe->GetEleve(i); e && !e->FlgSortie)
                    m_elevesImpression->append(e);
        }
    // The tree must be filled before the report is built on it.
    ConstruitArbreAlbum(ArbreImpression, *m_classesImpression, *m_elevesImpression);
    TAlbumRapport rapport(QStringLiteral("frAlbumPhoto"), ModeleAlbumPhoto(), ArbreImpression);
    rapport.SetVariable(QStringLiteral("NomRapport"), QString()); // each section's own title
    rapport.SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    rapport.SetVariable(QStringLiteral("AnneeScolaire"), m_ecole->GetLibelleAnneeScolaire());
    // The normal cursor is back before the report appears.
    QApplication::restoreOverrideCursor();
    rapport.ShowReport();
}

// Events that are not window messages, and messages with no case here, go to the base class.
void TFrmClasse::customEvent(QEvent *event)
{
    auto *message = dynamic_cast<TWindowMessage *>(event);
    if (!message) {
        QWidget::customEvent(event);
        return;
    }
    switch (message->Message()) {
    case MSG_CLASSE_SELECTIONNEE:
        ClasseSelectionnee(message->LParamAs<TClasse>());
        break;
    case MSG_ELEVE_SELECTIONNE:
        // The pupil travels in the first parameter, whereas a selected class comes in the second.
        // In the teacher-group display a pupil's selection shows the group; otherwise it shows his
        // class, and a null pupil leaves the wall alone.
        m_eleve = message->WParamAs<TEleve>();
        if (GlobalVar.ModeTriArbre == kAlbumTriProfesseur)
            GroupeSelectionne();
        else if (m_eleve)
            ClasseSelectionnee(m_eleve->Classe);
        break;
    case MSG_GROUPE_SELECTIONNE:
        GroupeSelectionne();
        break;
    case MSG_ANNEE_CHANGEE:
    case MSG_ARBRES_RECONSTRUITS:
        // The year's objects are made anew: nothing on screen changes, but
        // none of the old ones is kept.
        m_classe = nullptr;
        // OffreImpression reads the identifier through this pointer, so it must not outlive the
        // year's objects.
        m_eleve = nullptr;
        m_premierGroupe = nullptr;
        // Only a list owned by this window is emptied here; one shared by another owner is left to
        // it.
        if (m_liste && GlobalVar.ElevesGroupe == m_liste.get())
            m_liste->Lignes.clear();
        if (const TFrmMain *main = TFrmMain::Instance())
            m_ecole = main->Ecole();
        break;
    case MSG_IMPRESSION:
        OffreImpression();
        break;
    case MSG_CHOIX_IMPRESSION:
        if (const TPrintChoiceMessage *choix = TPrintChoiceMessage::FromEvent(event))
            Imprime(*choix);
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}
