// A program that links the PDF reader and the audio device layer directly, as a careless link would bring them
// into the program's start: the build's check of what a program loads at start must refuse it.
#include <QAudioDevice>
#include <QMediaDevices>

#include <poppler-version.h>

#include <cstdio>

int main()
{
    std::printf("%s %d\n", poppler::version_string().c_str(), int(QMediaDevices::audioOutputs().size()));
    return 0;
}
