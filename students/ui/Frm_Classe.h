#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <memory>

class QScrollArea;
class QTreeWidget;
class TCadrePhoto;
class TClasse;
class TEcole;
class TEleve;
class TListeEleves;
class TPrintChoiceMessage;

// Where the frames of a photo wall go: rows of frames 18 apart from a left
// margin of 18, a new row when a frame would pass `largeur`, rows
// (height + 20) apart from the top. One frame always fits on a row.
QList<QPoint> DispositionAlbum(int nombre, QSize cadre, int largeur);

// The album's data tree: one record per class (or one for chosen pupils,
// when no class is given) carrying "NomRapport", and under it one record a
// row of six pupils: NomEleve, PrenomEleve, Grille, then the same with the
// suffixes 2 to 6, a single space past the last pupil. The photos ride on
// the row's item (AlbumPhotoVue). Pupils who left are left out of classes.
void ConstruitArbreAlbum(QTreeWidget *arbre, const QList<TClasse *> &classes, const QList<TEleve *> &eleves);
// The photo of the picture view "Picture1".."Picture6" on a row record; a
// null image for an empty place or another view.
QImage AlbumPhotoVue(const class QTreeWidgetItem *ligne, const QString &nomVue);
// The album's layout for the report builder.
QByteArray ModeleAlbumPhoto();

// "Informations Classe": the photos of the selected class as a wall of
// frames, following the main window's class, pupil and teacher-group
// selections; prints a photo album through the print wizard.
class TFrmClasse : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmClasse(QWidget *parent = nullptr);
    ~TFrmClasse() override;

    void SetEcole(TEcole *ecole) { m_ecole = ecole; }
    TEcole *Ecole() const { return m_ecole; }

    QScrollArea *sbAlbum;
    QWidget *panAlbum; // the scroll area's content
    QTreeWidget *ArbreImpression; // hidden: the album's data

    const QList<TCadrePhoto *> &Cadres() const { return m_cadres; }
    TEleve *EleveSelectionne() const { return m_eleve; }

    void BuildAlbum();
    void LayoutAlbum();

protected:
    void customEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ClasseSelectionnee(TClasse *classe);
    void GroupeSelectionne();
    void OffreImpression();
    void Imprime(const TPrintChoiceMessage &choix);
    TListeEleves &ListePartagee();

    TEcole *m_ecole = nullptr;
    TClasse *m_classe = nullptr;
    bool m_sortis = false;
    bool m_montre = false;
    TEleve *m_eleve = nullptr;
    TEleve *m_premierGroupe = nullptr;
    QList<TCadrePhoto *> m_cadres;
    std::unique_ptr<TListeEleves> m_liste; // the shared list when the main window has none
    std::unique_ptr<QList<TEleve *>> m_elevesImpression;
    std::unique_ptr<QList<TClasse *>> m_classesImpression;
};
