#pragma once

#include <QList>
#include <QWidget>
#include <memory>

class QLabel;
class QScrollArea;
class QTimer;
class TCadrePhoto;
class TClasse;
class TEleve;
class TGroupeClasseProf;
class TPeriodeCours;

// A wall of the photos of the pupils of the class or teaching group chosen in
// the main tree, under today's date and a running clock. The windows built on
// it say what a frame shows and what a click on it does; the wall follows the
// selection, rebuilding its frames only when the class, the flag showing the
// pupils who left or the group changes, since each rebuild reads every
// pupil's photo.
class TMurPhotos : public QWidget
{
    Q_OBJECT

public:
    explicit TMurPhotos(QWidget *parent = nullptr);
    ~TMurPhotos() override;

    QList<TCadrePhoto *> Cadres() const { return m_cadres; }
    TCadrePhoto *CadreEleve(int eleveId) const;
    const QList<TEleve *> &ElevesAffiches() const { return m_eleves; }
    int PeriodeCourante() const { return m_periodeCourante; }

    // A click on a photo, as the mouse gives it.
    virtual void ClicCadre(TCadrePhoto *cadre, Qt::MouseButton bouton) = 0;

    QScrollArea *ScrollBox1;
    QLabel *lblJourSem;
    QLabel *lblJour;
    QLabel *lblMois;
    QLabel *lblAnnee;
    QLabel *lblHeure;
    QLabel *Image3;
    QTimer *Timer1;

public Q_SLOTS:
    void Timer1Timer();

protected:
    // The frame of a pupil being built: its status.
    virtual void PrepareCadre(TCadrePhoto *cadre, TEleve *eleve) = 0;
    // The clock or its picture clicked.
    virtual void HorlogeCliquee() {}
    // The year changed: the frames and the selection are gone already.
    virtual void AnneeChangee() {}
    // The main tree's arrangements whose pupil selection means the teaching
    // group of the shared list.
    virtual bool ArbreDeGroupes() const;

    // Forgets the class and group shown, so that the next selection rebuilds.
    void OublieSelection();
    // Today's day, date, month and year in the labels.
    void AfficheDate();
    void ConstruitPhotos();
    void DisposePhotos();
    void LibereCadres();

    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void OnClasse(TClasse *classe);
    void OnEleve(TEleve *eleve, TClasse *classe);
    void OnGroupe();
    void OnAnnee();

    int m_periodeCourante = 0;
    TClasse *m_classe = nullptr;
    TEleve *m_premierGroupe = nullptr;
    TGroupeClasseProf *m_groupe = nullptr;
    bool m_sortis = false;
    QList<TEleve *> m_eleves;
    std::unique_ptr<TPeriodeCours> m_periodes;
    QWidget *m_contenu = nullptr;
    QList<TCadrePhoto *> m_cadres;
};

// A label of the wall's header in its own font size.
QLabel *LibelleMurPhotos(const char *nom, QWidget *parent, int taille, bool gras = true);
