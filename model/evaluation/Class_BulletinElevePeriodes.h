#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QSet>
#include <QString>
#include <memory>

class TBulletinEleve;
class TBulletinEleveMatiereCommentaires;
class TBulletinEleveMatiereCompetences;
class TBulletinEleveMatiereModules;
class TBulletinElevePeriode;
class TClasseBulletinPeriode;
class TMatiere;
class TMatiereClasse;
class TMatieresClasse;
class TMatiereClasseCompetences;
class TMatiereClasseCompetencesPIA;
class TProfesseur;
struct TColonnesLigne;
struct TColonnesPeriode;

// Texts cut to what their columns hold, counted in characters (a character
// outside the basic plane is one, as the server counts it).
namespace TextesBulletin {
// The text kept within `limite` characters; `coupe` gets what was left out.
QString Limite(const QString &texte, int limite, QString *coupe = nullptr);
// The text in pieces of `taille` characters.
QStringList Decoupe(const QString &texte, int taille, int pieces);
} // namespace TextesBulletin

// A refused grade; the message is shown to the user as it is.
class EIncorrectValue : public Exception
{
public:
    using Exception::Exception;
};

// One class subject's line of a report-card period (BULLETIN_ELEVE_MATIERE);
// Id = MATIEREID, the class subject's MATIERESCLASSEID, from its creation on.
class TBulletinEleveMatiere : public TBaseObject
{
public:
    TBulletinElevePeriode *Periode = nullptr; // not owned
    TMatiereClasse *MatiereClasse = nullptr;  // not owned
    QString COTE;
    QString COTE_COMPORTEMENT;
    QString COTE_AT;
    int MATIEREID = 0;
    bool AJOURNE = false;
    bool DIFFERE = false; // never stored together with AJOURNE
    QString COTE_2;
    QString COTE_3;
    QString REUSSITES;
    QString RECOMMANDATIONS;
    TDateTime DATE_MODIF;
    QString TENDANCE;

    TBulletinEleve *GetBulletin() const;
    TMatiereClasse *GetMatiereClasse() const { return MatiereClasse; }

    const QString &GetRemarques() const { return m_remarques; }
    // Keeps what the columns hold (1,000 characters from school year 2020 on,
    // else REMARQUES's 255); returns what was cut, empty when nothing.
    QString SetRemarques(const QString &remarques);
    int GetLimiteRemarques() const;

    // The subject's label for this pupil (religion, languages chosen).
    QString GetLibelleMatiere() const;
    void GetProfesseurs(QString &texte) const;
    TProfesseur *GetProfesseur() const;
    int ListeProfesseurs(QList<TProfesseur *> &liste) const;
    TMatiereClasseCompetences *GetCompetencesMatiere() const;
    TMatiereClasseCompetencesPIA *GetCompetencesPIA() const;

    // COTE (COTE_3) in the general format with 3 significant digits; a text
    // that is no number unchanged.
    void GetCoteFormatee(QString &texte) const;
    void GetCote3Formatee(QString &texte) const;
    // The subject's grades summed from the first period up to `periode`, with
    // the previous year's cumulative grade (COTE_2) of period 1.
    void GetCumul(const TBulletinElevePeriode *periode, QString &texte) const;

    // Grade setters: an empty text clears the grade; a refused one raises
    // EIncorrectValue and leaves the grade as it was.
    void SetCote(const QString &valeur);
    void SetCoteComportement(const QString &valeur);
    void SetCoteAT(const QString &valeur);
    void SetCote3(const QString &valeur);

    float GetCoteMax() const;
    float GetCoteMaxPeriode() const;
    bool HasSeuil() const;
    bool EstCodeNC(const QString &code) const;
    bool HasCodesNC() const;

    bool IsEchec() const;
    bool IsEchecCote3() const;
    bool IsEchecComportement() const;
    bool IsEchecAT() const;
    bool EstSousSoixante() const;
    bool IsEchecRetenue() const;
    void GetAideCumul(const QString &cote, QString &texte) const;

    // Annual figures over the counted periods.
    float GetTotal() const;
    float GetTotalMax() const;
    void GetCoteRetenue(QString &texte) const;
    void GetPourcentagePeriode(QString &texte) const;
    // Evaluated by modules: its class subject is not of type 3 and has a SEUIL.
    bool EstModulaire() const;
    bool IsEchecAnnuel() const;
    void GetPourcentageAnnuelTexte(QString &texte) const;
    // The same from the line's GetTotal and GetTotalMax, for a caller that
    // has read them already.
    void GetPourcentageAnnuelTexte(QString &texte, float total, float maximum) const;
    void GetPourcentageArrondi(int echelle, QString &texte) const;
    void GetPourcentageListe(QString &texte) const;
    bool HasCoteSecondeSession() const;
    void GetResultatSecondeSession(float &pourcentage, float &maximum) const;
    void GetPourcentageAnnuelAvecSecondeSession(QString &texte) const;
    bool IsEchecAvecSecondeSession() const;
    void GetPourcentageSecondeSession(QString &texte) const;
    float GetTotalTroisPeriodes(float &maximum, bool &echec) const;
    float GetTotalDeuxPeriodes(float &maximum, bool &echec) const;
    float GetTotalPeriodesType1() const;
    float GetTotalMaxPeriodesType1() const;

    // Comments, competences and module results of the line, read on first
    // use and freed with it; the caller saves them.
    TBulletinEleveMatiere();
    ~TBulletinEleveMatiere() override;
    TBulletinEleveMatiereCommentaires *GetCommentaires();
    TBulletinEleveMatiereCompetences *GetCompetences();
    TBulletinEleveMatiereModules *GetModules();
    // The year results "A", "CA" and "NA" of the competences evaluated in the
    // card's first three periods.
    void CompteCompetences(int &acquis, int &coursAcquisition, int &nonAcquis) const;
    bool EstNumeroModuleValide(int numero) const;

private:
    friend class TBulletinEleveMatieres;
    // The class subject whose label and teachers fit the pupil; `sexe` also
    // follows the gender subjects.
    TMatiereClasse *MatiereClassePourEleve(bool sexe) const;
    QString m_remarques;
    std::unique_ptr<TBulletinEleveMatiereCommentaires> m_commentaires;
    std::unique_ptr<TBulletinEleveMatiereCompetences> m_competences;
    std::unique_ptr<TBulletinEleveMatiereModules> m_modules;
};

// The lines of one period, in the class subjects' order. Read with the
// card's other lines in one query; this list's own query opens at its first
// save on the rows of that query, as they were read.
class TBulletinEleveMatieres : public TMasterDetail
{
public:
    // `lues`: the card's query that read the lines, open.
    explicit TBulletinEleveMatieres(TBulletinElevePeriode *periode, std::shared_ptr<const TQuery> lues = {});

    TBulletinElevePeriode *const Periode; // not owned

    TBulletinEleveMatiere *GetItem(int index) const
    {
        return static_cast<TBulletinEleveMatiere *>(Items[index]);
    }
    // Every change to a line goes through here, or the save skips it.
    TBulletinEleveMatiere *Add(TBulletinEleveMatiere *ligne);
    TBulletinEleveMatiere *GetByMatiereClasseId(int matiereClasseId) const;
    TBulletinEleveMatiere *GetByMatiere(int matiereId) const;
    TBulletinEleveMatiere *GetByMatiereClasse(const TMatiere *matiere) const;
    TBulletinEleveMatiere *GetByProfesseurMatiere(const TProfesseur *professeur,
                                                  const TMatiere *matiere) const;
    TBulletinEleveMatiere *GetByTypeMatiere(int typeMatiere) const;
    TBulletinEleveMatiere *GetByTypeSousMatiere(int typeMatiere, int typeSousMatiere) const;
    bool ContientMatiereClasse(const TMatiereClasse *matiereClasse) const;

    // The written lines get the server's time of the save in DATE_MODIF.
    bool Save() override;

    // The stored columns, DATE_MODIF last: a stamp written with the line and
    // never compared, or two workstations stamping one line would always
    // collide.
    static const QString &Colonnes();
    // Reads the line of the query's current row; false when its class
    // subject is not the card's.
    static bool LitLigne(TQuery &q, TBulletinEleveMatiere *ligne, const TBulletinEleve *bulletin);
    static bool LitLigne(const TColonnesLigne &colonnes, TBulletinEleveMatiere *ligne,
                         const TBulletinEleve *bulletin);
    // Moves each class subject's line to the class subjects' order.
    void Ordonne();
    // The same order for lines held outside a list.
    static void Ordonne(QList<TBulletinEleveMatiere *> &lignes, const TMatieresClasse *matieres);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    friend class TBulletinElevePeriodes;
    friend class TBulletinElevePeriode; // reads a period's lines left unread
    int m_lectureBulletin = -2;
    QList<int> m_ecrites;
    std::shared_ptr<const TQuery> m_lues; // until the first save
    QList<int> m_positionsLues;           // this period's rows in m_lues
};

// One period of a pupil's card (BULLETIN_ELEVE_PERIODE); Id = PERIODE_NUM.
// Its label, dates and maxima are the class definition's period of the same
// number, its type the model's.
class TBulletinElevePeriode : public TBaseObject
{
public:
    explicit TBulletinElevePeriode(TBulletinEleve *bulletin = nullptr);
    ~TBulletinElevePeriode() override;

    TBulletinEleve *Bulletin; // not owned
    int PERIODE_NUM = 0;
    float COTETOTALE = 0;
    QString COTE_EDUCATEUR;
    QString COTE_EDUCATEUR2;
    QString REMARQUES_EDUCATEUR;
    QString REMCOMPETDISCIPLINE;
    QString ENGAGEMENT;
    TDateTime DATE_MODIF; // set when the titular comment changes
    QString COMPORTEMENT_RELATIONNEL;
    QString COMPORTEMENT_APPRENTISSAGE;
    QString COMMENTAIRE_PVE;

    TBulletinEleveMatieres *GetMatieres();
    bool HasMatieres() const { return static_cast<bool>(m_matieres); }

    const QString &GetCommentaireTitulaire() const { return m_commentaireTitulaire; }
    // Keeps what the columns hold; returns what was cut, empty when nothing.
    QString SetCommentaireTitulaire(const QString &commentaire);
    // Three columns of 255 characters with COMTITU_EX or the models 580 to
    // 585, else REMCOMPETTRANSVERS.
    bool CommentaireEnTroisColonnes() const;
    int GetLimiteCommentaireTitulaire() const;

    TClasseBulletinPeriode *GetClassePeriode() const;
    QString GetLibelle() const;
    TDateTime GetDateDebut() const;
    TDateTime GetDateFin() const;
    float GetCoteTotale() const;
    float GetCoteComportementMax() const;
    int GetTypeCoteComportement() const;
    int GetTypePeriode() const;
    float GetMoitieCoteTotale() const;
    QString GetCoteEducateur() const;
    void SetCoteEducateur(const QString &cote);
    QString GetAideCote() const;
    void GetAideCoteComportement(QString &texte) const;
    int GetNbEchecs();

    void GetPourcentageTexte(QString &texte);
    bool IsEchecPeriode();
    float GetTotalPeriode();
    float GetPourcentageTypeMatiere(int typeMatiere);
    float GetPourcentageMaxMatiere();

private:
    friend class TBulletinElevePeriodes;
    std::unique_ptr<TBulletinEleveMatieres> m_matieres;
    // A stored period whose lines a read of one period left unread.
    bool m_lignesALire = false;
    QString m_commentaireTitulaire;
};

// A card's periods in ascending number; reading them reads all their lines
// with one more query.
class TBulletinElevePeriodes : public TMasterDetail
{
public:
    explicit TBulletinElevePeriodes(TBulletinEleve *bulletin);

    TBulletinEleve *const Bulletin; // not owned

    TBulletinElevePeriode *GetItem(int index) const
    {
        return static_cast<TBulletinElevePeriode *>(Items[index]);
    }
    TBulletinElevePeriode *Add(TBulletinElevePeriode *periode);
    // The periods, then the lines of each, in one transaction.
    void SaveAll();
    TBulletinElevePeriode *FindPeriode(int numero) const;
    TBulletinElevePeriode *GetByNum(int numero) const { return FindPeriode(numero); }
    TBulletinElevePeriode *GetPeriodeALaDate(TDateTime date) const;
    TBulletinElevePeriode *GetDernierePeriode() const;

    bool Save() override;

    // Reads the periods and lines of these saved cards, whose periods are not
    // read yet, with two statements for every 32 cards. A period's first save
    // compares with its rows as they are then, not as read here. With
    // `seulePeriode`, only that period's lines are read: the other periods
    // read theirs at their first use.
    static void LitCartes(const QList<TBulletinEleve *> &cartes, int seulePeriode = -1);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    struct TSansLecture
    {
    };
    TBulletinElevePeriodes(TBulletinEleve *bulletin, TSansLecture);
    static TBulletinElevePeriode *LitPeriode(const TColonnesPeriode &c, TBulletinEleve *bulletin);

    int m_lectureBulletin = -2;
};
