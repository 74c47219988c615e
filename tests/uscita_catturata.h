// Cattura quello che il gioco scrive su std::cout e gli fa leggere un testo dato da std::cin.
#ifndef USCITA_CATTURATA_H
#define USCITA_CATTURATA_H

#include <iostream>
#include <sstream>
#include <string>

// Swaps the stream buffers of std::cin and std::cout for in-memory ones during the object's
// lifetime, and the destructor puts the old ones back. Captures nest only if destroyed in reverse
// order of creation. Copy and move are deleted, so one object alone does the restoring.
class uscita_catturata {
public:
    explicit uscita_catturata(const std::string& ingresso = "")
        : ingresso_(ingresso), vecchio_cin_(std::cin.rdbuf(ingresso_.rdbuf())),
          vecchio_cout_(std::cout.rdbuf(uscita_.rdbuf()))
    {
        std::cin.clear();
    }
    ~uscita_catturata()
    {
        std::cin.rdbuf(vecchio_cin_);
        std::cout.rdbuf(vecchio_cout_);
        std::cin.clear();
        std::cout.clear();
    }
    uscita_catturata(const uscita_catturata&) = delete;
    uscita_catturata& operator=(const uscita_catturata&) = delete;
    uscita_catturata(uscita_catturata&&) = delete;
    uscita_catturata& operator=(uscita_catturata&&) = delete;

    std::string testo() const { return uscita_.str(); }

private:
    // Both streams must stay declared before the saved pointers: members initialize in declaration
    // order, and the pointer initializers use these buffers.
    std::istringstream ingresso_;
    std::ostringstream uscita_;
    std::streambuf* vecchio_cin_;
    std::streambuf* vecchio_cout_;
};

#endif
