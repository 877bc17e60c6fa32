// The card-scan kiosk's search pages: a person without a card found by touch
// (year, class, photo; staff type, photo) and served as a card would be.

#include "kiosks/cardscan/ui/Frm_ScanEleve.h"

#include "kiosks/ui/LecteurCarte.h"
#include "kiosks/ui/PagesBoutons.h"
#include "shell/ButtonEx.h"
#include "shell/CadrePhoto.h"

#include <QLabel>

#include <algorithm>

namespace {

// Builds six pages of the window and moves between them: 11 leads either to years (2), classes (3)
// and pupils (4), or to staff types (12) and staff (13). A touch on a grid or a photo arrives as
// an index, looked up in the list kept from the last fill, so page and list must be filled in the
// same order. Touching a photo sets either m_eleveChoisi or m_personnelChoisi, and
// ValidateRecherche hands that person to the controller. BuildSearch has to run before the other
// methods, which use the widgets it creates.
const QColor kRechercheNavigation(10, 89, 195);
const QColor kRechercheVert(0, 181, 0);
const QColor kRechercheMarron(128, 0, 0);

// The pressed colour is set with the normal one, so the button keeps its colour while it is held
// down.
void RechercheCouleur(TButtonEx *b, const QColor &couleur)
{
    b->SetCouleur(couleur);
    b->SetCouleurDown(couleur);
}

// Enabled state and SetActif change together here; calling only one of them would let the two
// disagree about whether "valider" can be used.
void RechercheValider(TButtonEx *valider, bool actif)
{
    valider->setEnabled(actif);
    valider->SetActif(actif);
}

} // namespace

// Creates each page with its widgets and connects them; positions come from PlaceSearch and
// contents from the Build and Show methods, so the grids start without buttons or photos.
void TFrmScanEleve::BuildSearch()
{
    // The flag tells AnnulerRecherche whether to put the staff list back to page 1; only the class
    // and pupil pages pass false.
    auto annulerRecherche = [this](QWidget *page, const char *name, bool pagePersonnelAUn) {
        TButtonEx *b = Bouton(page, QStringLiteral("Annuler"), name);
        RechercheCouleur(b, kRechercheMarron);
        connect(b, &TButtonEx::clicked, this,
                [this, pagePersonnelAUn] { AnnulerRecherche(pagePersonnelAUn); });
        return b;
    };
    // The click is left unconnected, because the way back differs from page to page; each caller
    // connects its own.
    auto precedent = [this](QWidget *page, const char *name) {
        TButtonEx *b = Bouton(page, QStringLiteral("Précédent"), name);
        RechercheCouleur(b, kRechercheNavigation);
        return b;
    };

    // 2: years, six to a row.
    panRecherche = AddScreen(2, "panRecherche", QStringLiteral("Sélection d'une année:"));
    grilleAnnees = new TGrilleBoutons(6, panRecherche);
    grilleAnnees->setObjectName(QStringLiteral("grilleAnnees"));
    // The grid covers the page from its top left corner, so it goes to the bottom of the stacking
    // order; otherwise it could cover sibling widgets and take their touches. The other grids and
    // photo pages are lowered for the same reason.
    grilleAnnees->lower();
    btnAnnulerAnnee = annulerRecherche(panRecherche, "btnAnnulerAnnee", true);
    connect(grilleAnnees, &TGrilleBoutons::Clique, this, [this](int i) {
        // The button's Tag is the year number given by BuildBoutonsAnnee, so the caption is never
        // parsed.
        if (i < grilleAnnees->Boutons().size())
            BuildBoutonsClasse(grilleAnnees->Boutons().at(i)->Tag);
    });

    // 3: the year's classes, seven to a row.
    panClasse = AddScreen(3, "panClasse", QStringLiteral("Sélection d'une classe:"));
    grilleClasses = new TGrilleBoutons(7, panClasse);
    grilleClasses->setObjectName(QStringLiteral("grilleClasses"));
    grilleClasses->lower();
    btnPrecedentClasse = precedent(panClasse, "btnPrecedentClasse");
    btnAnnulerClasse = annulerRecherche(panClasse, "btnAnnulerClasse", false);
    connect(grilleClasses, &TGrilleBoutons::Clique, this, [this](int i) {
        // The index is a position in m_classes, which BuildBoutonsClasse fills in the order of the
        // buttons.
        if (i >= m_classes.size())
            return;
        m_classe = m_classes.at(i);
        // ShowElevesClasse draws whatever page m_pageEleve names, so a newly chosen class has to
        // be put on page 1 first.
        m_pageEleve = 1;
        ShowElevesClasse();
    });
    connect(btnPrecedentClasse, &TButtonEx::clicked, this, [this] { BuildBoutonsAnnee(); });

    // 4: the class's pupils, 21 photos a page.
    panEleve = AddScreen(4, "panEleve", QStringLiteral("Sélection d'un élève:"));
    lblClasseEleve = Texte(panEleve, QStringLiteral("Classe:"), "lblClasseEleve", 16);
    lblClasseEleve->setGeometry(500, 32, 400, 30);
    photosEleves = new TPagePhotos(panEleve);
    photosEleves->setObjectName(QStringLiteral("photosEleves"));
    photosEleves->lower();
    btnHaut = Bouton(panEleve, QStringLiteral("haut"), "btnHaut");
    btnBas = Bouton(panEleve, QStringLiteral("bas"), "btnBas");
    btnValideRecherche = Bouton(panEleve, QStringLiteral("valider"), "btnValideRecherche");
    RechercheCouleur(btnValideRecherche, kRechercheVert);
    btnPrecedentEleve = precedent(panEleve, "btnPrecedentEleve");
    btnAnnulerEleve = annulerRecherche(panEleve, "btnAnnulerEleve", false);
    connect(photosEleves, &TPagePhotos::Clique, this, &TFrmScanEleve::SelectEleve);
    connect(btnHaut, &TButtonEx::clicked, this, [this] { PageElevesSuivante(-1); });
    connect(btnBas, &TButtonEx::clicked, this, [this] { PageElevesSuivante(1); });
    connect(btnValideRecherche, &TButtonEx::clicked, this, &TFrmScanEleve::ValidateRecherche);
    // Goes through BuildBoutonsClasse again with the year kept in m_annee, which reads the classes
    // anew and drops the chosen class and pupil.
    connect(btnPrecedentEleve, &TButtonEx::clicked, this, [this] { BuildBoutonsClasse(m_annee); });

    // 11: pupils or staff.
    panTypeRecherche = AddScreen(11, "panTypeRecherche", QStringLiteral("Sélection du type de recherche"));
    btnAfficheNiveau = Bouton(panTypeRecherche, QStringLiteral("Elèves"), "btnAfficheNiveau");
    btnAfficheNiveau->move(50, 100);
    btnAfficheTypePersonnel =
        Bouton(panTypeRecherche, QStringLiteral("Personnels"), "btnAfficheTypePersonnel");
    btnAfficheTypePersonnel->move(170, 100);
    btnAnnulerRecherche = annulerRecherche(panTypeRecherche, "btnAnnulerRecherche", true);
    connect(btnAfficheNiveau, &TButtonEx::clicked, this, [this] { BuildBoutonsAnnee(); });
    connect(btnAfficheTypePersonnel, &TButtonEx::clicked, this, [this] { BuildBoutonsTypePersonnel(); });

    // 12: staff types, seven to a row.
    panRechercheTypePersonnel =
        AddScreen(12, "panRechercheTypePersonnel", QStringLiteral("Sélection du type de personnel"));
    grilleTypesPersonnel = new TGrilleBoutons(7, panRechercheTypePersonnel);
    grilleTypesPersonnel->setObjectName(QStringLiteral("grilleTypesPersonnel"));
    grilleTypesPersonnel->lower();
    btnAnnulerTypePersonnel = annulerRecherche(panRechercheTypePersonnel, "btnAnnulerTypePersonnel", true);
    connect(grilleTypesPersonnel, &TGrilleBoutons::Clique, this, [this](int i) {
        if (i >= m_typesPersonnel.size())
            return;
        // The type's id is kept, not its position, since ShowPersonnelsType asks the cache for
        // staff by id.
        m_typePersonnel = m_typesPersonnel.at(i).first;
        ShowPersonnelsType();
    });

    // 13: the type's staff, 21 photos a page.
    panPersonnel = AddScreen(13, "panPersonnel", QStringLiteral("Sélection du personnel"));
    photosPersonnel = new TPagePhotos(panPersonnel);
    photosPersonnel->setObjectName(QStringLiteral("photosPersonnel"));
    photosPersonnel->lower();
    btnHautPersonnel = Bouton(panPersonnel, QStringLiteral("haut"), "btnHautPersonnel");
    btnBasPersonnel = Bouton(panPersonnel, QStringLiteral("bas"), "btnBasPersonnel");
    btnValiderPersonnel = Bouton(panPersonnel, QStringLiteral("valider"), "btnValiderPersonnel");
    RechercheCouleur(btnValiderPersonnel, kRechercheVert);
    btnPrecedentPersonnel = precedent(panPersonnel, "btnPrecedentPersonnel");
    btnAnnulerPersonnel = annulerRecherche(panPersonnel, "btnAnnulerPersonnel", true);
    connect(photosPersonnel, &TPagePhotos::Clique, this, &TFrmScanEleve::SelectPersonnel);
    connect(btnHautPersonnel, &TButtonEx::clicked, this, [this] { PagePersonnelsSuivante(-1); });
    connect(btnBasPersonnel, &TButtonEx::clicked, this, [this] { PagePersonnelsSuivante(1); });
    connect(btnValiderPersonnel, &TButtonEx::clicked, this, &TFrmScanEleve::ValidateRecherche);
    connect(btnPrecedentPersonnel, &TButtonEx::clicked, this, [this] { BuildBoutonsTypePersonnel(); });
}

// Places everything from the window's size. With w = 1280 and h = 800 the grids take 1150 x 670,
// "Annuler" goes to (1160, 680), "valider" to (1040, 680) and "Précédent" to (50, 680), which
// leaves a free strip on the right and at the bottom for these buttons.
void TFrmScanEleve::PlaceSearch(int w, int h)
{
    for (QWidget *grille : std::initializer_list<QWidget *>{grilleAnnees, grilleClasses, photosEleves,
                                                            grilleTypesPersonnel, photosPersonnel})
        grille->setGeometry(0, 0, std::max(0, w - 130), h - 130);
    for (TButtonEx *b : {btnAnnulerAnnee, btnAnnulerClasse, btnAnnulerEleve, btnAnnulerRecherche,
                         btnAnnulerTypePersonnel, btnAnnulerPersonnel})
        b->move(w - 120, h - 120);
    for (TButtonEx *b : {btnPrecedentClasse, btnPrecedentEleve, btnPrecedentPersonnel})
        b->move(50, h - 120);
    btnValideRecherche->move(w - 240, h - 120);
    btnValiderPersonnel->move(w - 240, h - 120);
    btnHaut->move(w - 120, 100);
    btnBas->move(w - 120, 220);
    btnHautPersonnel->move(w - 120, 100);
    btnBasPersonnel->move(w - 120, 220);
}

// Going back to the years forgets everything chosen below them: classes, class and pupil.
// btnPrecedentChoixRepasClick reads m_classe to decide where to return, so a class left over here
// could mislead it.
void TFrmScanEleve::BuildBoutonsAnnee()
{
    grilleClasses->SetBoutons({});
    photosEleves->SetPhotos({});
    m_classes.clear();
    m_classe.reset();
    m_eleveChoisi.reset();
    QList<TBoutonGrille> annees;
    for (int a = 1; a <= 7; ++a)
        annees << TBoutonGrille{LibelleAnnee(a), a, QString(), false};
    grilleAnnees->SetBoutons(annees);
    ShowScreen(2);
}

// Page and choice are reset before the new classes are read, so nothing of the previous class
// carries over to the year now chosen.
void TFrmScanEleve::BuildBoutonsClasse(int annee)
{
    photosEleves->SetPhotos({});
    m_eleveChoisi.reset();
    m_classe.reset();
    m_pageEleve = 1;
    m_annee = annee;
    // Kept as a member because a later touch only brings a position in this list.
    m_classes = m_controleur->Cache().ClassesNiveau(annee, 28);
    QList<TBoutonGrille> classes;
    for (const TClasseCds &c : m_classes)
        classes << TBoutonGrille{c.Nom, c.Niveau, c.Id, false};
    grilleClasses->SetBoutons(classes);
    ShowScreen(3);
}

// Draws page m_pageEleve of the class in m_classe. It is used on entering the class, on turning a
// page and on coming back from the meal page, and each time the earlier choice is dropped and
// "valider" closed until a photo is touched.
void TFrmScanEleve::ShowElevesClasse()
{
    m_eleveChoisi.reset();
    RechercheValider(btnValideRecherche, false);
    ShowScreen(4);
    if (!m_classe)
        return;
    lblClasseEleve->setText(QStringLiteral("Classe: ") + m_classe->Nom);
    m_eleves = m_controleur->Cache().ElevesClasse(m_classe->Id);
    const TPageRecherche page = PageRecherche(int(m_eleves.size()), m_pageEleve);
    QList<TPhotoGrille> photos;
    // Bounded by the page and by the list, so a last page may be short: with 45 pupils, page 3
    // holds only the last 3.
    for (int i = page.Premier; i < page.Premier + page.Nombre && i < m_eleves.size(); ++i) {
        const TEleveCds &e = m_eleves.at(i);
        TPhotoGrille p{e.Nom, e.Prenom, QImage(), false};
        // Photos are loaded for the shown page only. The result is not looked at, so a pupil gets
        // a frame with the name whatever the load gives.
        m_controleur->Cache().LoadPhotoEleve(e.Id, p.Photo);
        photos << p;
    }
    photosEleves->SetPhotos(photos);
    btnHaut->setVisible(page.HautVisible);
    btnBas->setVisible(page.BasVisible);
    // Visible and enabled are separate: PageRecherche decides what is shown, these lines what
    // reacts. With 20 pupils on page 1, 1 > 1 and 1 * 21 < 20 are both false, so an arrow that is
    // shown is still disabled.
    btnHaut->setEnabled(m_pageEleve > 1);
    btnBas->setEnabled(m_pageEleve < kPagesEleves && m_pageEleve * kPhotosParPage < m_eleves.size());
}

void TFrmScanEleve::SelectEleve(int index)
{
    // From a frame's position on the page to the pupil's in the whole list: frame 4 of page 2
    // gives (2 - 1) * 21 + 4 = 25, the 26th pupil.
    const int rang = (m_pageEleve - 1) * kPhotosParPage + index;
    if (rang < 0 || rang >= m_eleves.size())
        return;
    const QList<TCadrePhoto *> &cadres = photosEleves->Cadres();
    // Every frame is rewritten, which removes the mark from the one chosen before.
    for (int i = 0; i < cadres.size(); ++i) {
        cadres[i]->SetStatus(i == index ? QStringLiteral("Sélectionné") : QString());
        cadres[i]->SetStatusVisible(i == index);
    }
    m_eleveChoisi = m_eleves.at(rang);
    // At most one of the two choices is set at a time; ValidateRecherche takes the pupil first, so
    // a choice left on the other side would matter.
    m_personnelChoisi.reset();
    RechercheValider(btnValideRecherche, true);
}

void TFrmScanEleve::PageElevesSuivante(int pas)
{
    // The choice is dropped before the target page is checked, so "valider" is closed even if the
    // turn is refused.
    m_eleveChoisi.reset();
    RechercheValider(btnValideRecherche, false);
    const int page = m_pageEleve + pas;
    // Refuses a page that would start past the end: after page 3 of 45 pupils, (4 - 1) * 21 = 63
    // is not below 45. From page 1, a step of -1 gives 0 and is refused too.
    if (page < 1 || page > kPagesEleves || (page - 1) * kPhotosParPage >= m_eleves.size())
        return;
    m_pageEleve = page;
    ShowElevesClasse();
}

void TFrmScanEleve::BuildBoutonsTypePersonnel()
{
    // Offline, or the server lost while reading: the controller says so.
    QList<TTypePersonnelScan> types;
    // On failure the method leaves before touching any list, so the page on screen and its
    // contents stay as they were.
    if (!m_controleur->StaffTypes(types)) {
        StatusChanged();
        return;
    }
    photosPersonnel->SetPhotos({});
    m_personnelChoisi.reset();
    m_typesPersonnel.clear();
    QList<TBoutonGrille> boutons;
    for (const TTypePersonnelScan &t : types) {
        // List and buttons are filled in the same loop, which keeps a button's index valid as an
        // index in m_typesPersonnel.
        m_typesPersonnel.append({t.Id, t.Libelle});
        boutons << TBoutonGrille{t.Libelle, t.Id, QString(), false};
    }
    grilleTypesPersonnel->SetBoutons(boutons);
    ShowScreen(12);
}

// The staff counterpart of ShowElevesClasse, for the type in m_typePersonnel and page
// m_pagePersonnel. With 25 members, page 1 shows 21 and page 2 the other 4, where 2 * 21 < 25 is
// false and "bas" is disabled.
void TFrmScanEleve::ShowPersonnelsType()
{
    m_personnelChoisi.reset();
    RechercheValider(btnValiderPersonnel, false);
    ShowScreen(13);
    m_personnels = m_controleur->Cache().PersonnelsType(m_typePersonnel);
    const TPageRecherche page = PageRecherche(int(m_personnels.size()), m_pagePersonnel);
    QList<TPhotoGrille> photos;
    for (int i = page.Premier; i < page.Premier + page.Nombre && i < m_personnels.size(); ++i) {
        const TPersonnelCds &p = m_personnels.at(i);
        TPhotoGrille g{p.Nom, p.Prenom, QImage(), false};
        m_controleur->Cache().LoadPhotoPersonnel(p.Id, g.Photo);
        photos << g;
    }
    photosPersonnel->SetPhotos(photos);
    btnHautPersonnel->setVisible(page.HautVisible);
    btnBasPersonnel->setVisible(page.BasVisible);
    btnHautPersonnel->setEnabled(m_pagePersonnel > 1);
    btnBasPersonnel->setEnabled(m_pagePersonnel < kPagesPersonnel &&
                                m_pagePersonnel * kPhotosParPage < m_personnels.size());
}

void TFrmScanEleve::SelectPersonnel(int index)
{
    // Same reckoning as for pupils; a position past the end of a short page is ignored.
    const int rang = (m_pagePersonnel - 1) * kPhotosParPage + index;
    if (rang < 0 || rang >= m_personnels.size())
        return;
    const QList<TCadrePhoto *> &cadres = photosPersonnel->Cadres();
    for (int i = 0; i < cadres.size(); ++i) {
        cadres[i]->SetStatus(i == index ? QStringLiteral("Sélectionné") : QString());
        cadres[i]->SetStatusVisible(i == index);
    }
    m_personnelChoisi = m_personnels.at(rang);
    m_eleveChoisi.reset();
    RechercheValider(btnValiderPersonnel, true);
}

void TFrmScanEleve::PagePersonnelsSuivante(int pas)
{
    m_personnelChoisi.reset();
    RechercheValider(btnValiderPersonnel, false);
    const int page = m_pagePersonnel + pas;
    // With 25 members page 2 starts at 21 and is accepted; page 3 would start at 42 and is
    // refused.
    if (page < 1 || page > kPagesPersonnel || (page - 1) * kPhotosParPage >= m_personnels.size())
        return;
    m_pagePersonnel = page;
    ShowPersonnelsType();
}

void TFrmScanEleve::ValidateRecherche()
{
    // Held until the method ends, so a second touch arriving while a person is being served does
    // nothing.
    TBusyGuard garde(m_occupe);
    if (!garde.Taken())
        return;
    if (!m_eleveChoisi && !m_personnelChoisi)
        return;
    // If the meal page sends the user back to the staff, the list starts again at its first page.
    m_pagePersonnel = 1;
    // Local copies, so the person handed to the controller does not depend on the members staying
    // set during the call.
    const std::optional<TEleveCds> eleve = m_eleveChoisi;
    const std::optional<TPersonnelCds> personnel = m_personnelChoisi;
    // In mode 0 the pages are done with; in modes 1 and 2 "Précédent" of the
    // meal page comes back to them.
    if (m_controleur->Mode() == 0) {
        grilleAnnees->SetBoutons({});
        grilleClasses->SetBoutons({});
        photosEleves->SetPhotos({});
        grilleTypesPersonnel->SetBoutons({});
        photosPersonnel->SetPhotos({});
    }
    // Home is shown before the person is served; AfterIssue then acts on the outcome, which in
    // mode 1 leads to the meal page.
    ShowScreen(0);
    const TIssueScan issue =
        eleve ? m_controleur->ValidateSearchEleve(*eleve) : m_controleur->ValidateSearchPersonnel(*personnel);
    AfterIssue(issue);
}

void TFrmScanEleve::btnPrecedentChoixRepasClick()
{
    // Without a choice on either side, a class still set means the pupil pages were in use. A
    // chosen staff member rules that out.
    const bool eleve = m_eleveChoisi.has_value() || (!m_personnelChoisi && m_classe.has_value());
    m_controleur->ReturnHome();
    if (eleve && m_classe) {
        ShowElevesClasse();
        return;
    }
    // -1 stands for no staff type chosen, as AnnulerRecherche sets it; with neither class nor type
    // there is no page to go back to.
    if (m_typePersonnel != -1) {
        ShowPersonnelsType();
        return;
    }
    RetourAccueil();
}

// Leaves the search from any page, emptying all grids and choices so the next search starts
// afresh. m_pageEleve is left alone, since BuildBoutonsClasse sets it to 1 before pupils can be
// shown again.
void TFrmScanEleve::AnnulerRecherche(bool pagePersonnelAUn)
{
    if (pagePersonnelAUn)
        m_pagePersonnel = 1;
    grilleAnnees->SetBoutons({});
    grilleClasses->SetBoutons({});
    photosEleves->SetPhotos({});
    grilleTypesPersonnel->SetBoutons({});
    photosPersonnel->SetPhotos({});
    m_eleveChoisi.reset();
    m_personnelChoisi.reset();
    m_classe.reset();
    m_typePersonnel = -1;
    edMatricule->clear();
    m_controleur->ReturnHome();
    RetourAccueil();
}
