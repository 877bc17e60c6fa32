// The meal kiosk's search pages: a person without a card found by touch.

#include "kiosks/mealkiosk/ui/Frm_BorneRepas.h"

#include "kiosks/ui/PagesBoutons.h"
#include "shell/ButtonEx.h"
#include "shell/CadrePhoto.h"

#include <QLabel>
#include <QStackedWidget>

namespace {

constexpr int kFrmRechercheCote = 100;

QLabel *FrmRechercheTitre(QWidget *page, const QString &texte, const char *name)
{
    auto *l = new QLabel(texte, page);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setPointSize(20);
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    l->setGeometry(50, 30, 700, 40);
    return l;
}

// A cell's place in the grid is its place in indexes, not in boutons. A click on cell i therefore
// has to be translated through the same index list, as the class handler in BuildSearch does. Each
// index must lie inside boutons, since at() does not tolerate another.
QList<TBoutonGrille> FrmRechercheBoutons(const QList<TBoutonRecherche> &boutons, const QList<int> &indexes)
{
    QList<TBoutonGrille> grille;
    for (int i : indexes) {
        const TBoutonRecherche &b = boutons.at(i);
        grille << TBoutonGrille{b.Caption, b.Tag, b.Hint, b.Down};
    }
    return grille;
}

// Gives 0 to n - 1, so a list shown whole passes through the same function as a list shown page by
// page. Zero gives an empty list and with it an empty grid.
QList<int> FrmRechercheTous(qsizetype n)
{
    QList<int> indexes;
    for (int i = 0; i < n; ++i)
        indexes << i;
    return indexes;
}

// Order and count are kept, so the position reported by a click on the photo page is also the
// position in the list given here.
QList<TPhotoGrille> FrmRecherchePhotos(const QList<TPhotoRecherche> &photos)
{
    QList<TPhotoGrille> grille;
    for (const TPhotoRecherche &p : photos)
        grille << TPhotoGrille{p.Nom, p.Prenom, p.Photo, p.Selectionne};
    return grille;
}

// Both buttons appear or vanish together, while each is enabled on its own: haut for the previous
// page and bas for the next.
void FrmRecherchePagination(TButtonEx *haut, TButtonEx *bas, const TPagination &pagination)
{
    haut->setVisible(pagination.Visible());
    bas->setVisible(pagination.Visible());
    haut->setEnabled(pagination.HautActif());
    bas->setEnabled(pagination.BasActif());
}

} // namespace

// Creates the search pages and wires each touch to the controller; no handler changes a page
// itself. The home page and btnPrecedentChoixRepas are used here, so the parts of the form that
// create them must be built before this runs.
void TFrmBorneRepas::BuildSearch()
{
    TControleurBorneRepas *c = m_controleur.get();
    // Each page needs its own cancel button as a child, but all of them reset the kiosk to the
    // home page. The returned pointer goes to the member that ArrangeSearch positions.
    auto annuler = [this, c](QWidget *page, const char *name) {
        TButtonEx *b = Bouton(page, QStringLiteral("Annuler"), name);
        connect(b, &TButtonEx::clicked, this, [c] { c->ResetToHome(); });
        return b;
    };

    // The page is found by its caption, so this spelling must equal the one used when it was
    // added.
    btnRecherche = Bouton(Page(QStringLiteral("Acceuil")), QStringLiteral("Rechercher"), "btnRecherche");
    connect(btnRecherche, &TButtonEx::clicked, this, [c] { c->GoToSearchChoice(); });

    QWidget *page = AddPage(QStringLiteral("Recherche"));
    btnAfficheNiveau = Bouton(page, QStringLiteral("Elèves"), "btnAfficheNiveau");
    btnAfficheTypePersonnel = Bouton(page, QStringLiteral("Personnels"), "btnAfficheTypePersonnel");
    btnAnnulerRecherche = annuler(page, "btnAnnulerRecherche");
    connect(btnAfficheNiveau, &TButtonEx::clicked, this, [c] { c->ShowStudentSearch(); });
    connect(btnAfficheTypePersonnel, &TButtonEx::clicked, this, [c] { c->ShowStaffTypePage(); });

    page = AddPage(QStringLiteral("Recherche enseignement"));
    btnFondamental = Bouton(page, QStringLiteral("Fondamental"), "btnFondamental");
    btnSecondaire = Bouton(page, QStringLiteral("Secondaire"), "btnSecondaire");
    btnPrecedentEnseignement = Bouton(page, QStringLiteral("Précédent"), "btnPrecedentEnseignement");
    btnAnnulerEnseignement = annuler(page, "btnAnnulerEnseignement");
    connect(btnFondamental, &TButtonEx::clicked, this, [c] { c->ChooseLevel(0); });
    connect(btnSecondaire, &TButtonEx::clicked, this, [c] { c->ChooseLevel(1); });
    connect(btnPrecedentEnseignement, &TButtonEx::clicked, this, [c] { c->PreviousFromLevel(); });

    page = AddPage(QStringLiteral("Recherche année"));
    FrmRechercheTitre(page, QStringLiteral("Sélection d'une année:"), "lblTitreAnnee");
    panAnnee = new TGrilleBoutons(6, page);
    panAnnee->setObjectName(QStringLiteral("panAnnee"));
    btnPrecedentAnnee = Bouton(page, QStringLiteral("Précédent"), "btnPrecedentAnnee");
    btnAnnulerAnnee = annuler(page, "btnAnnulerAnnee");
    // The grid reports a position and the controller wants the Tag of the year. The list is read
    // at the moment of the touch, and a position beyond its end is ignored rather than passed to
    // at().
    connect(panAnnee, &TGrilleBoutons::Clique, this, [c](int i) {
        if (i < c->Recherche().Annees.size())
            c->YearButtonClick(c->Recherche().Annees.at(i).Tag);
    });
    connect(btnPrecedentAnnee, &TButtonEx::clicked, this, [c] { c->PreviousFromYear(); });

    page = AddPage(QStringLiteral("Recherche classe"));
    FrmRechercheTitre(page, QStringLiteral("Sélection d'une classe:"), "lblTitreClasse");
    panClasse = new TGrilleBoutons(7, page);
    panClasse->setObjectName(QStringLiteral("panClasse"));
    btnHautClasse = Bouton(page, QStringLiteral("haut"), "btnHautClasse");
    btnBasClasse = Bouton(page, QStringLiteral("bas"), "btnBasClasse");
    btnPrecedentClasse = Bouton(page, QStringLiteral("Précédent"), "btnPrecedentClasse");
    btnAnnulerClasse = annuler(page, "btnAnnulerClasse");
    // The grid holds just the classes of the current page. If ClassesAffichees gives 7, 8 and 9, a
    // touch on cell 1 yields 8, and that index into Classes is what the controller receives, not a
    // Tag as for the years.
    connect(panClasse, &TGrilleBoutons::Clique, this, [c](int i) {
        const QList<int> affichees = c->Recherche().ClassesAffichees();
        if (i < affichees.size())
            c->ClassButtonClick(affichees.at(i));
    });
    connect(btnHautClasse, &TButtonEx::clicked, this, [c] { c->PreviousClassPage(); });
    connect(btnBasClasse, &TButtonEx::clicked, this, [c] { c->NextClassPage(); });
    connect(btnPrecedentClasse, &TButtonEx::clicked, this, [c] { c->PreviousFromClass(); });

    page = AddPage(QStringLiteral("Recherche élève"));
    FrmRechercheTitre(page, QStringLiteral("Sélection d'un élève:"), "lblTitreEleve");
    lblClasseEleve = Texte(page, QStringLiteral("Classe:"), "lblClasseEleve", 16);
    panEleve = new TPagePhotos(page);
    panEleve->setObjectName(QStringLiteral("panEleve"));
    btnHaut = Bouton(page, QStringLiteral("haut"), "btnHaut");
    btnBas = Bouton(page, QStringLiteral("bas"), "btnBas");
    btnValideRecherche = Bouton(page, QStringLiteral("valider"), "btnValideRecherche");
    btnPrecedentEleve = Bouton(page, QStringLiteral("Précédent"), "btnPrecedentEleve");
    btnAnnulerEleve = annuler(page, "btnAnnulerEleve");
    // The position goes straight to the controller; it has the same numbering as
    // Recherche().Photos because FrmRecherchePhotos keeps the order.
    connect(panEleve, &TPagePhotos::Clique, this, [c](int i) { c->StudentPhotoClick(i); });
    connect(btnHaut, &TButtonEx::clicked, this, [c] { c->PreviousStudentPage(); });
    connect(btnBas, &TButtonEx::clicked, this, [c] { c->NextStudentPage(); });
    connect(btnValideRecherche, &TButtonEx::clicked, this, [c] { c->ValidateSearch(); });
    connect(btnPrecedentEleve, &TButtonEx::clicked, this, [c] { c->PreviousFromStudent(); });

    page = AddPage(QStringLiteral("Recherche Type personnel"));
    FrmRechercheTitre(page, QStringLiteral("Sélection du type de personnel"), "lblTitreTypePersonnel");
    panRechercheTypePersonnel = new TGrilleBoutons(7, page);
    panRechercheTypePersonnel->setObjectName(QStringLiteral("panRechercheTypePersonnel"));
    btnAnnulerTypePersonnel = annuler(page, "btnAnnulerTypePersonnel");
    connect(panRechercheTypePersonnel, &TGrilleBoutons::Clique, this, [c](int i) {
        if (i < c->Recherche().TypesPersonnel.size())
            c->StaffTypeButtonClick(c->Recherche().TypesPersonnel.at(i).Tag);
    });

    page = AddPage(QStringLiteral("Recherche personnel"));
    FrmRechercheTitre(page, QStringLiteral("Sélection du personnel"), "lblTitrePersonnel");
    panPersonnel = new TPagePhotos(page);
    panPersonnel->setObjectName(QStringLiteral("panPersonnel"));
    btnHautPersonnel = Bouton(page, QStringLiteral("haut"), "btnHautPersonnel");
    btnBasPersonnel = Bouton(page, QStringLiteral("bas"), "btnBasPersonnel");
    btnValiderPersonnel = Bouton(page, QStringLiteral("valider"), "btnValiderPersonnel");
    btnPrecedentPersonnel = Bouton(page, QStringLiteral("Précédent"), "btnPrecedentPersonnel");
    btnAnnulerPersonnel = annuler(page, "btnAnnulerPersonnel");
    connect(panPersonnel, &TPagePhotos::Clique, this, [c](int i) { c->SelectStaffPhoto(i); });
    connect(btnHautPersonnel, &TButtonEx::clicked, this, [c] { c->PreviousStaffPage(); });
    connect(btnBasPersonnel, &TButtonEx::clicked, this, [c] { c->NextStaffPage(); });
    connect(btnValiderPersonnel, &TButtonEx::clicked, this, [c] { c->ValidateSearch(); });
    connect(btnPrecedentPersonnel, &TButtonEx::clicked, this, [c] { c->PreviousFromStaff(); });

    // The meal page reached through the search goes back to it.
    connect(btnPrecedentChoixRepas, &TButtonEx::clicked, this, [c] { c->BackToSearch(); });
}

// Places the controls by the notebook's size. Previous sits at the left of the bottom row, cancel
// at the right and validate one step of 120 before it, so a button keeps its place from page to
// page.
void TFrmBorneRepas::ArrangeSearch()
{
    const int w = Notebook->width();
    const int h = Notebook->height();
    btnRecherche->move(w - 120, h - 240);
    // At a width of 1024 the pair starts at 382 and 542: two buttons of 100 then leave 60 between
    // them, centred on 512.
    btnAfficheNiveau->move(w / 2 - 130, (h - kFrmRechercheCote) / 2);
    btnAfficheTypePersonnel->move(w / 2 + 30, (h - kFrmRechercheCote) / 2);
    btnFondamental->move(w / 2 - 130, (h - kFrmRechercheCote) / 2);
    btnSecondaire->move(w / 2 + 30, (h - kFrmRechercheCote) / 2);
    for (TButtonEx *b : {btnPrecedentEnseignement, btnPrecedentAnnee, btnPrecedentClasse, btnPrecedentEleve,
                         btnPrecedentPersonnel})
        b->move(50, h - 120);
    for (TButtonEx *b : {btnAnnulerRecherche, btnAnnulerEnseignement, btnAnnulerAnnee, btnAnnulerClasse,
                         btnAnnulerEleve, btnAnnulerTypePersonnel, btnAnnulerPersonnel})
        b->move(w - 120, h - 120);
    for (TButtonEx *b : {btnValideRecherche, btnValiderPersonnel})
        b->move(w - 240, h - 120);
    // The list type is spelled out because the panels have different classes and the loop could
    // not deduce one. The 130 left free at the right and below are for the buttons, and the floor
    // of 0 avoids a negative size while the notebook is still small.
    for (QWidget *p : std::initializer_list<QWidget *>{panAnnee, panClasse, panEleve,
                                                       panRechercheTypePersonnel, panPersonnel})
        p->setGeometry(0, 0, std::max(0, w - 130), std::max(0, h - 130));
    btnHautClasse->move(w - 120, 100);
    btnBasClasse->move(w - 120, 220);
    btnHaut->move(w - 120, 100);
    btnBas->move(w - 120, 220);
    btnHautPersonnel->move(w - 120, 100);
    btnBasPersonnel->move(w - 120, 220);
    lblClasseEleve->setGeometry(50, 66, 600, 28);
}

// Refreshes the page the controller is on and no other. A page left behind keeps its old contents
// until it is current again and this method runs. Pages without a case here have nothing to
// refresh and fall to the default.
void TFrmBorneRepas::SearchChanged()
{
    const TEtatRecherche &r = m_controleur->Recherche();
    switch (m_controleur->Page()) {
    case TPageBorne::RechercheAnnee:
        panAnnee->SetBoutons(FrmRechercheBoutons(r.Annees, FrmRechercheTous(r.Annees.size())));
        break;
    case TPageBorne::RechercheClasse:
        // ClassesAffichees is also what the click handler reads, so the cells drawn and the
        // classes chosen agree as long as this runs after each change of class page.
        panClasse->SetBoutons(FrmRechercheBoutons(r.Classes, r.ClassesAffichees()));
        FrmRecherchePagination(btnHautClasse, btnBasClasse, r.ClassPage);
        break;
    case TPageBorne::RechercheEleve:
        // Without a class title the label returns to its initial text instead of keeping the last
        // class.
        lblClasseEleve->setText(r.TitreClasse.isEmpty() ? QStringLiteral("Classe:") : r.TitreClasse);
        panEleve->SetPhotos(FrmRecherchePhotos(r.Photos));
        FrmRecherchePagination(btnHaut, btnBas, r.StudentPage);
        btnValideRecherche->setEnabled(r.ValiderActif);
        break;
    case TPageBorne::RechercheTypePersonnel:
        panRechercheTypePersonnel->SetBoutons(
            FrmRechercheBoutons(r.TypesPersonnel, FrmRechercheTous(r.TypesPersonnel.size())), true);
        break;
    case TPageBorne::RecherchePersonnel:
        // Staff use the same Photos list as the students; the current page decides which panel
        // shows it and which pagination applies.
        panPersonnel->SetPhotos(FrmRecherchePhotos(r.Photos));
        FrmRecherchePagination(btnHautPersonnel, btnBasPersonnel, r.StaffPage);
        btnValiderPersonnel->setEnabled(r.ValiderActif);
        btnValiderPersonnel->SetActif(r.ValiderActif);
        break;
    default:
        break;
    }
}
