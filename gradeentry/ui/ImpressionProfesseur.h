#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class QEvent;
class QTreeWidgetItem;
class TEleve;
class TEspaceProfesseur;
class TFrmInProgress;
class TPrintChoiceMessage;
class TProfBulletin;
class TProfesseur;
class TProfsBulletin;

// The teacher workspace's print exchange (6026 / 6028) over its hidden tree
// TreeNT2: grade sheets, teacher report cards and, in generation 1, the
// platform access document.
class TImpressionProfesseur : public QObject
{
    Q_OBJECT

public:
    explicit TImpressionProfesseur(TEspaceProfesseur *espace);
    ~TImpressionProfesseur() override;

    // True when the event was 6026 or 6028.
    bool Route(QEvent *event);
    void Offre();
    void Imprime(int rapport, const QList<TProfesseur *> &choisis);

    // The teacher's root in TreeNT2, added with his subjects, classes and
    // pupils when absent.
    QTreeWidgetItem *NoeudProfesseur(TProfBulletin *professeur);

private:
    void DocumentPlateforme(const QList<TProfesseur *> &choisis);
    QList<TEleve *> ElevesGardes() const;

    TEspaceProfesseur *m_espace;
    const TProfsBulletin *m_liste = nullptr; // the list TreeNT2 was built from
    std::unique_ptr<TFrmInProgress> m_progression;
};

// The platform address of the access document: "http://" + WEB_URL with
// WEB_VERS 0, "https://" + its public address with WEB_VERS 1.
QString AdresseWebProfesseurs();
